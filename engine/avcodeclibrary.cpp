/*
 * Loads libavcodec and libavutil at run time and fills AvCodecLibrary's function pointers from
 * them. instance keeps a single outcome for the whole process, either the library or an error.
 * open loads the util file first, then the codec file, and resolves each symbol in turn; it
 * returns null with the message from the first failure.
 */
#include "engine/avcodeclibrary.h"

#include "engine/immortal.h"

namespace kestrelux {
namespace {

// The single outcome of loading: a library, or null together with the reason.
struct Loaded {
    std::unique_ptr<AvCodecLibrary> library;
    Message error;
};

// The loader's reason text fills %2 unchanged, and the file name fills %1.
Message missingLibrary(const std::string& file, const std::string& reason)
{
    return Message(KX_MSG("AAC needs the library %1, which could not be loaded: %2"),
                   {file, Message::fromText(reason)});
}

template <typename Function>
bool resolve(const SharedLibrary& library, const std::string& file, const char* name, Function& function,
             Message& error)
{
    std::string reason;
    // The symbol's address is cast to the exact pointer type the header declares for that field.
    function = reinterpret_cast<Function>(library.symbol(name, reason));
    if (!function) error = missingLibrary(file, reason);
    return function != nullptr;
}

}  // namespace

const AvCodecLibrary* AvCodecLibrary::instance(Message& error)
{
    // Opened at most once: a library that is missing now stays missing until the program restarts.
    static Immortal<Loaded> loaded([] {
        Loaded result;
        result.library = open(SharedLibrary::fileName("avcodec", LIBAVCODEC_VERSION_MAJOR),
                              SharedLibrary::fileName("avutil", LIBAVUTIL_VERSION_MAJOR), result.error);
        return result;
    });
    // Every caller receives the stored error, including when the library loaded.
    error = loaded.get().error;
    return loaded.get().library.get();
}

std::unique_ptr<AvCodecLibrary> AvCodecLibrary::open(const std::string& codecFile, const std::string& utilFile,
                                                     Message& error)
{
    auto library = std::make_unique<AvCodecLibrary>();
    std::string reason;
    // A missing avutil is reported before the codec file is tried.
    library->m_util = SharedLibrary::open(utilFile, reason);
    if (!library->m_util) {
        error = missingLibrary(utilFile, reason);
        return nullptr;
    }
    library->m_codec = SharedLibrary::open(codecFile, reason);
    if (!library->m_codec) {
        error = missingLibrary(codecFile, reason);
        return nullptr;
    }
    const SharedLibrary& codec = *library->m_codec;
    const SharedLibrary& util = *library->m_util;
    AvCodecLibrary& l = *library;
    // && stops at the first missing symbol, so error names that symbol and the later ones are
    // never looked up.
    const bool complete =
        resolve(codec, codecFile, "avcodec_find_encoder_by_name", l.findEncoderByName, error) &&
        resolve(codec, codecFile, "avcodec_alloc_context3", l.allocContext, error) &&
        resolve(codec, codecFile, "avcodec_free_context", l.freeContext, error) &&
        resolve(codec, codecFile, "avcodec_open2", l.openCodec, error) &&
        resolve(codec, codecFile, "avcodec_send_frame", l.sendFrame, error) &&
        resolve(codec, codecFile, "avcodec_receive_packet", l.receivePacket, error) &&
        resolve(codec, codecFile, "av_packet_alloc", l.packetAlloc, error) &&
        resolve(codec, codecFile, "av_packet_free", l.packetFree, error) &&
        resolve(codec, codecFile, "av_packet_unref", l.packetUnref, error) &&
        resolve(util, utilFile, "av_frame_alloc", l.frameAlloc, error) &&
        resolve(util, utilFile, "av_frame_free", l.frameFree, error) &&
        resolve(util, utilFile, "av_frame_get_buffer", l.frameGetBuffer, error) &&
        resolve(util, utilFile, "av_frame_make_writable", l.frameMakeWritable, error) &&
        resolve(util, utilFile, "av_channel_layout_default", l.channelLayoutDefault, error) &&
        resolve(util, utilFile, "av_channel_layout_copy", l.channelLayoutCopy, error) &&
        resolve(util, utilFile, "av_strerror", l.errorText, error) &&
        resolve(util, utilFile, "av_log_set_callback", l.logSetCallback, error) &&
        resolve(util, utilFile, "av_log_format_line2", l.logFormatLine, error);
    // Returning null destroys the partly filled object together with both SharedLibrary handles.
    if (!complete) return nullptr;
    return library;
}

}  // namespace kestrelux
