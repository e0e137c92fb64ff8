#pragma once

#include "engine/message.h"
#include "engine/sharedlibrary.h"

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace kestrelux {

// The parts of libavcodec and libavutil that the AAC encoder uses, opened only when it first needs
// them: the libraries pull in dozens of others (video codecs among them) that most users never use.
class AvCodecLibrary final {
public:
    // The process's one copy, opened on the first call; null with the reason in error when the
    // libraries are missing. Any thread may call it.
    static const AvCodecLibrary* instance(Message& error);
    // Opens the two given files; for the instance they are the versions this program was built with.
    static std::unique_ptr<AvCodecLibrary> open(const std::string& codecFile, const std::string& utilFile,
                                                Message& error);

    decltype(&::avcodec_find_encoder_by_name) findEncoderByName = nullptr;
    decltype(&::avcodec_alloc_context3) allocContext = nullptr;
    decltype(&::avcodec_free_context) freeContext = nullptr;
    decltype(&::avcodec_open2) openCodec = nullptr;
    decltype(&::avcodec_send_frame) sendFrame = nullptr;
    decltype(&::avcodec_receive_packet) receivePacket = nullptr;
    decltype(&::av_packet_alloc) packetAlloc = nullptr;
    decltype(&::av_packet_free) packetFree = nullptr;
    decltype(&::av_packet_unref) packetUnref = nullptr;
    decltype(&::av_frame_alloc) frameAlloc = nullptr;
    decltype(&::av_frame_free) frameFree = nullptr;
    decltype(&::av_frame_get_buffer) frameGetBuffer = nullptr;
    decltype(&::av_frame_make_writable) frameMakeWritable = nullptr;
    decltype(&::av_channel_layout_default) channelLayoutDefault = nullptr;
    decltype(&::av_channel_layout_copy) channelLayoutCopy = nullptr;
    decltype(&::av_strerror) errorText = nullptr;
    decltype(&::av_log_set_callback) logSetCallback = nullptr;
    decltype(&::av_log_format_line2) logFormatLine = nullptr;

private:
    std::unique_ptr<SharedLibrary> m_util;
    std::unique_ptr<SharedLibrary> m_codec;
};

}  // namespace kestrelux
