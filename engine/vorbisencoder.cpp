/*
 * Wraps libvorbis behind IEncoder. open builds a Library holding the settings (quality or fixed
 * bitrate), comment tags, analysis state and Ogg stream, and installs it only when every step
 * succeeds. On failure, the half-built Library's destructor clears what was set up and the encoder
 * stays closed. The first encode or flush writes the three header packets. After that, each call
 * feeds interleaved float frames into libvorbis's per-channel buffers and pages out each finished
 * packet. flush ends the stream, after which both calls return false until close and a new open.
 */
#include "engine/vorbisencoder.h"

#include <algorithm>
#include <vorbis/vorbisenc.h>

namespace kestrelux {
namespace {

constexpr char kName[] = "Vorbis";

// Turns a libvorbis setup status into the reason shown in the open error.
std::string vorbisErrorText(int status)
{
    switch (status) {
    case OV_EIMPL:
        return "libvorbis has no mode for this bitrate at this sample rate and channel count";
    case OV_EINVAL:
        return "libvorbis calls these settings invalid";
    case OV_EFAULT:
        return "libvorbis failed inside";
    default:
        return "libvorbis error " + std::to_string(status);
    }
}

}  // namespace

// The libvorbis states, each cleared in the reverse order of its set-up.
struct VorbisEncoder::Library {
    // info is set up in the constructor and always cleared; the other states are cleared only if
    // their flag says they were set up.
    Library() { vorbis_info_init(&info); }
    ~Library()
    {
        if (blockReady) vorbis_block_clear(&block);
        if (dspReady) vorbis_dsp_clear(&dsp);
        if (commentReady) vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    Library(Library&&) = delete;
    Library& operator=(Library&&) = delete;

    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool commentReady = false;
    bool dspReady = false;
    bool blockReady = false;
    OggStream ogg;
    bool headersWritten = false;
    bool finished = false;
};

VorbisEncoder::VorbisEncoder() = default;
VorbisEncoder::~VorbisEncoder() = default;

bool VorbisEncoder::open(const EncoderConfig& config)
{
    // A second open on an open encoder fails and leaves the old open error as it was.
    if (m_library) return false;
    m_openError = basicSettingsError(kName, config);
    if (!m_openError.isEmpty()) return false;
    auto library = std::make_unique<Library>();
    const auto channels = static_cast<long>(config.channels);
    const auto rate = static_cast<long>(config.sampleRate);
    int status = 0;
    if (config.variableBitrate != 0) {
        // Maps quality 0..9 inversely onto 0.9..0.0: for example, 3 gives (9-3)/10 = 0.6. Values
        // above 9 clamp to 0.0.
        const float quality = std::clamp(static_cast<float>(9 - config.quality) / 10.0f, 0.0f, 0.9f);
        status = vorbis_encode_init_vbr(&library->info, channels, rate, quality);
    } else {
        // Minimum, nominal and maximum are all set to one rate: 128 kbit/s gives 128000.
        const auto bitsPerSecond = static_cast<long>(config.bitrateKbps) * 1000;
        status =
            vorbis_encode_init(&library->info, channels, rate, bitsPerSecond, bitsPerSecond, bitsPerSecond);
    }
    // Returning here destroys the Library, which then clears only info.
    if (status != 0) {
        m_openError = refusedSettingsError(kName, config, vorbisErrorText(status));
        return false;
    }

    vorbis_comment_init(&library->comment);
    library->commentReady = true;
    vorbis_comment_add_tag(&library->comment, "ENCODER", "Quillonwave");
    const std::pair<const char*, const std::string&> tags[] = {
        {"TITLE", config.title}, {"ARTIST", config.artist}, {"ALBUM", config.album}, {"DATE", config.date}};
    for (const auto& [name, value] : tags) {
        // Empty values add no tag.
        if (!value.empty()) vorbis_comment_add_tag(&library->comment, name, value.c_str());
    }
    if (vorbis_analysis_init(&library->dsp, &library->info) != 0) {
        m_openError = refusedSettingsError(kName, config, "the analysis could not start");
        return false;
    }
    library->dspReady = true;
    if (vorbis_block_init(&library->dsp, &library->block) != 0) {
        m_openError = refusedSettingsError(kName, config, "the analysis could not start");
        return false;
    }
    library->blockReady = true;
    if (!library->ogg.open()) {
        m_openError = refusedSettingsError(kName, config, "the Ogg stream could not start");
        return false;
    }

    m_library = std::move(library);
    m_config = config;
    return true;
}

// Submits the identification, comment and setup packets, then flushes, so the headers finish their
// pages before any audio packet is added.
bool VorbisEncoder::writeHeaders(std::vector<uint8_t>& out)
{
    Library& lib = *m_library;
    ogg_packet identification;
    ogg_packet comments;
    ogg_packet setup;
    if (vorbis_analysis_headerout(&lib.dsp, &lib.comment, &identification, &comments, &setup) != 0)
        return false;
    for (const ogg_packet* packet : {&identification, &comments, &setup}) {
        if (!lib.ogg.submit(packet->packet, static_cast<size_t>(packet->bytes), packet->b_o_s != 0,
                            packet->e_o_s != 0, packet->granulepos))
            return false;
    }
    lib.ogg.flush(out);
    lib.headersWritten = true;
    return true;
}

void VorbisEncoder::drainBlocks(std::vector<uint8_t>& out)
{
    Library& lib = *m_library;
    // Each ready block is analysed and passed through bitrate management. pageOut emits only
    // complete pages, so out can stay empty for small inputs.
    while (vorbis_analysis_blockout(&lib.dsp, &lib.block) == 1) {
        vorbis_analysis(&lib.block, nullptr);
        vorbis_bitrate_addblock(&lib.block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&lib.dsp, &packet) == 1) {
            lib.ogg.submit(packet.packet, static_cast<size_t>(packet.bytes), false, packet.e_o_s != 0,
                           packet.granulepos);
            lib.ogg.pageOut(out);
        }
    }
}

bool VorbisEncoder::encode(const float* samples, size_t frames, std::vector<uint8_t>& out)
{
    // out holds only this call's bytes.
    out.clear();
    if (!m_library || m_library->finished) return false;
    if (!m_library->headersWritten && !writeHeaders(out)) return false;
    // With no samples, only the headers (on the first call) are produced, and the call still
    // succeeds.
    if (frames == 0 || !samples) return true;
    float** buffer = vorbis_analysis_buffer(&m_library->dsp, static_cast<int>(frames));
    const size_t channels = m_config.channels;
    // Deinterleaves: sample c of frame i sits at samples[i*channels + c], so the right channel of
    // stereo frame 1 is samples[3].
    for (size_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < channels; ++c)
            buffer[c][i] = samples[i * channels + c];
    }
    vorbis_analysis_wrote(&m_library->dsp, static_cast<int>(frames));
    drainBlocks(out);
    return true;
}

bool VorbisEncoder::flush(std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_library || m_library->finished) return false;
    if (!m_library->headersWritten && !writeHeaders(out)) return false;
    // Writing zero frames marks the end of input; the final flush emits the last, partial page.
    vorbis_analysis_wrote(&m_library->dsp, 0);
    drainBlocks(out);
    m_library->ogg.flush(out);
    m_library->finished = true;
    return true;
}

void VorbisEncoder::close()
{
    // Drops the Library and all libvorbis state; open may then be called again.
    m_library.reset();
}

}  // namespace kestrelux
