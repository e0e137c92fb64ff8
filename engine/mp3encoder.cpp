/*
 * Wraps a LAME encoder: open checks and applies the settings and records the rate, channels and
 * bitrate LAME settled on, encode splits interleaved float frames into per-channel buffers and
 * returns the bytes LAME has ready, flush drains its last frames, and close releases it. An ID3v2
 * tag built at open is put in front of the output of the first successful encode call and then
 * dropped.
 */
#include "engine/mp3encoder.h"

#include "engine/codeclogs.h"
#include "engine/id3v2tag.h"

#include <lame/lame.h>

namespace kestrelux {
namespace {

constexpr char kName[] = "MP3";
constexpr int kFlushBufferBytes = 7200;  // the least LAME asks for its last frames

}  // namespace

void Mp3Encoder::LameDeleter::operator()(lame_global_struct* lame) const
{
    lame_close(lame);
}

Mp3Encoder::Mp3Encoder() = default;
Mp3Encoder::~Mp3Encoder() = default;

bool Mp3Encoder::open(const EncoderConfig& config)
{
    // Opening twice is refused, so close must come first; each failure leaves its reason in
    // m_openError and the encoder closed.
    if (m_lame) return false;
    m_openError = basicSettingsError(kName, config);
    if (!m_openError.isEmpty()) return false;
    std::unique_ptr<lame_global_struct, LameDeleter> lame(lame_init());
    if (!lame) {
        m_openError = refusedSettingsError(kName, config, "out of memory");
        return false;
    }
    // LAME prints its warnings and errors to standard error unless told otherwise.
    lame_set_errorf(lame.get(), logFromLame);
    lame_set_debugf(lame.get(), logFromLame);
    lame_set_msgf(lame.get(), logFromLame);
    const auto rate = static_cast<int>(config.sampleRate);
    lame_set_in_samplerate(lame.get(), rate);
    // The same input and output rate, so LAME does not resample.
    lame_set_out_samplerate(lame.get(), rate);
    lame_set_num_channels(lame.get(), config.channels);
    lame_set_mode(lame.get(), config.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_quality(lame.get(), config.quality);
    if (config.variableBitrate != 0) {
        lame_set_VBR(lame.get(), vbr_default);
        lame_set_VBR_q(lame.get(), config.quality);
        // A ceiling: the stream never needs more than the bandwidth the server was told about.
        lame_set_VBR_max_bitrate_kbps(lame.get(), static_cast<int>(config.bitrateKbps));
    } else {
        lame_set_VBR(lame.get(), vbr_off);
        lame_set_brate(lame.get(), static_cast<int>(config.bitrateKbps));
    }
    // The handle only moves into m_lame once LAME accepts the parameters; on failure the local
    // unique_ptr closes it.
    if (const int code = lame_init_params(lame.get()); code < 0) {
        m_openError = refusedSettingsError(kName, config, "LAME error " + std::to_string(code));
        return false;
    }

    m_config = config;
    // Read back from LAME so that config() reports what the stream really carries.
    m_config.sampleRate = static_cast<uint32_t>(lame_get_out_samplerate(lame.get()));
    m_config.channels = static_cast<uint16_t>(lame_get_num_channels(lame.get()));
    // In VBR mode LAME reports 0; servers and the server list keep the configured figure then.
    if (const int kbps = lame_get_brate(lame.get()); kbps > 0)
        m_config.bitrateKbps = static_cast<uint32_t>(kbps);
    m_lame = std::move(lame);

    const bool anyTag =
        !config.title.empty() || !config.artist.empty() || !config.album.empty() || !config.date.empty();
    m_pendingTag =
        buildId3v2Tag(config.title, config.artist, config.album, config.date, anyTag ? "Quillonwave" : "");
    return true;
}

bool Mp3Encoder::encode(const float* samples, size_t frames, std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_lame) return false;
    if (frames == 0 || !samples) return true;
    if (m_left.size() < frames) m_left.resize(frames);
    const float* right = m_left.data();
    if (m_config.channels == 2) {
        if (m_right.size() < frames) m_right.resize(frames);
        for (size_t i = 0; i < frames; ++i) {
            m_left[i] = samples[2 * i];
            m_right[i] = samples[2 * i + 1];
        }
        right = m_right.data();
    } else {
        // One channel: the samples are already contiguous, and the left buffer is passed for both
        // channels.
        std::copy(samples, samples + frames, m_left.begin());
    }
    // 1.25 bytes per frame plus 7200 is the worst case LAME allows for; 1152 frames give 8640
    // bytes.
    out.resize(static_cast<size_t>(1.25 * static_cast<double>(frames)) + 7200);
    const int written =
        lame_encode_buffer_ieee_float(m_lame.get(), m_left.data(), right, static_cast<int>(frames),
                                      out.data(), static_cast<int>(out.size()));
    if (written < 0) {
        out.clear();
        return false;
    }
    // LAME may hold frames back and return 0 bytes, which still counts as success.
    out.resize(static_cast<size_t>(written));
    if (!m_pendingTag.empty()) {
        // The tag goes out even when this call produced no audio bytes.
        out.insert(out.begin(), m_pendingTag.begin(), m_pendingTag.end());
        m_pendingTag.clear();
    }
    return true;
}

bool Mp3Encoder::flush(std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_lame) return false;
    out.resize(kFlushBufferBytes);
    // Does not close the encoder; close() is still needed to release LAME.
    const int written = lame_encode_flush(m_lame.get(), out.data(), static_cast<int>(out.size()));
    if (written < 0) {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(written));
    return true;
}

void Mp3Encoder::close()
{
    m_pendingTag.clear();
    m_lame.reset();
}

}  // namespace kestrelux
