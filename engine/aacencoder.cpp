/*
 * Turns interleaved float samples into an ADTS stream of AAC LC frames, using libavcodec loaded at
 * run time through AvCodecLibrary. open builds a codec context, a reusable planar frame and a
 * packet, and moves them into the members only after every step has succeeded. encode fills the
 * frame plane by plane until it holds frame_size samples; sendFrame then hands it over, and
 * drainOutput wraps each packet in an ADTS header. flush sends the partial frame and then the
 * end-of-stream signal, and close releases everything so that open can run again.
 */
#include "engine/aacencoder.h"

#include "engine/avcodeclibrary.h"
#include "engine/codeclogs.h"

#include <algorithm>

namespace kestrelux {
namespace {

constexpr size_t kAdtsHeaderBytes = 7;
constexpr char kName[] = "AAC";

// av_strerror writes the text for a negative libav code into the zeroed buffer.
std::string avErrorText(const AvCodecLibrary& av, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.errorText(code, text, sizeof text);
    return text;
}

// ADTS sampling-frequency index; unlisted rates fall back to the 48 kHz entry.
uint8_t frequencyIndex(uint32_t sampleRate)
{
    constexpr uint32_t rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                  22050, 16000, 12000, 11025, 8000,  7350};
    for (uint8_t i = 0; i < std::size(rates); ++i) {
        if (rates[i] == sampleRate) return i;
    }
    return 3;
}

}  // namespace

void AacEncoder::CodecDeleter::operator()(AVCodecContext* context) const
{
    library->freeContext(&context);
}

void AacEncoder::FrameDeleter::operator()(AVFrame* frame) const
{
    library->frameFree(&frame);
}

void AacEncoder::PacketDeleter::operator()(AVPacket* packet) const
{
    library->packetFree(&packet);
}

AacEncoder::AacEncoder() = default;
AacEncoder::~AacEncoder() = default;

void AacEncoder::writeAdtsFrame(const uint8_t* frame, size_t size, uint32_t sampleRate, uint16_t channels,
                                std::vector<uint8_t>& out)
{
    if (size == 0) return;
    // Example: a 300-byte frame gives length 307. It is written as 0 in the top two bits, 38 in
    // the next byte, and 0x7F (3 << 5 plus the five high buffer-fullness bits) in the byte after
    // that.
    const size_t length = size + kAdtsHeaderBytes;  // 13 bits; AAC frames stay far below 8 KiB
    out.push_back(0xFF);
    out.push_back(0xF1);                                                            // MPEG-4, layer 0, no CRC
    // Profile bits 01 select AAC LC, the frequency index sits in bits 5..2, and the top bit of the
    // channel configuration stays 0.
    out.push_back(static_cast<uint8_t>(0x40 | (frequencyIndex(sampleRate) << 2)));  // AAC LC
    // The top two bits hold the rest of the channel configuration: 0x40 gives 1 and 0x80 gives 2.
    out.push_back(static_cast<uint8_t>((channels == 1 ? 0x40 : 0x80) | ((length >> 11) & 0x03)));
    out.push_back(static_cast<uint8_t>((length >> 3) & 0xFF));
    out.push_back(static_cast<uint8_t>(((length & 0x07) << 5) | 0x1F));
    out.push_back(0xFC);  // buffer fullness 0x7FF (variable), one raw data block
    out.insert(out.end(), frame, frame + size);
}

bool AacEncoder::open(const EncoderConfig& config)
{
    // An encoder that is already open refuses a second open and leaves its state and m_openError
    // untouched.
    if (m_codec) return false;
    m_openError = basicSettingsError(kName, config);
    if (!m_openError.isEmpty()) return false;
    const AvCodecLibrary* av = AvCodecLibrary::instance(m_openError);
    if (!av) return false;
    m_av = av;
    routeCodecLogs(*av);
    const AVCodec* aac = av->findEncoderByName("aac");
    if (!aac) {
        m_openError = refusedSettingsError(kName, config, "libavcodec has no AAC encoder");
        return false;
    }
    // These stay in local owners, so a failure below frees them through the deleters and leaves
    // the members empty.
    std::unique_ptr<AVCodecContext, CodecDeleter> codec(av->allocContext(aac), CodecDeleter{av});
    std::unique_ptr<AVFrame, FrameDeleter> frame(av->frameAlloc(), FrameDeleter{av});
    std::unique_ptr<AVPacket, PacketDeleter> packet(av->packetAlloc(), PacketDeleter{av});
    if (!codec || !frame || !packet) {
        m_openError = refusedSettingsError(kName, config, "out of memory");
        return false;
    }
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = static_cast<int>(config.sampleRate);
    av->channelLayoutDefault(&codec->ch_layout, config.channels);
    // Converts kbit/s to bit/s; the value is widened first, so the product cannot overflow int.
    codec->bit_rate = int64_t{config.bitrateKbps} * 1000;
    codec->profile = FF_PROFILE_AAC_LOW;
    // Timestamps count samples, which matches the way m_nextPts advances.
    codec->time_base = AVRational{1, codec->sample_rate};
    if (const int code = av->openCodec(codec.get(), aac, nullptr); code < 0) {
        m_openError = refusedSettingsError(kName, config, avErrorText(*av, code));
        return false;
    }

    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = codec->sample_rate;
    frame->nb_samples = codec->frame_size;
    if (av->channelLayoutCopy(&frame->ch_layout, &codec->ch_layout) < 0 ||
        av->frameGetBuffer(frame.get(), 0) < 0) {
        m_openError = refusedSettingsError(kName, config, "out of memory");
        return false;
    }

    m_config = config;
    // Stores the rate the context holds after opening, so config() reports that value.
    if (codec->bit_rate > 0) m_config.bitrateKbps = static_cast<uint32_t>(codec->bit_rate / 1000);
    m_frameSize = static_cast<size_t>(codec->frame_size);
    m_pending = 0;
    m_nextPts = 0;
    m_codec = std::move(codec);
    m_frame = std::move(frame);
    m_packet = std::move(packet);
    return true;
}

bool AacEncoder::encode(const float* samples, size_t frames, std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_codec) return false;
    if (frames == 0 || !samples) return true;
    const size_t channels = m_config.channels;
    size_t done = 0;
    while (done < frames) {
        // The codec may still hold a reference to the last frame it was given.
        if (m_pending == 0 && m_av->frameMakeWritable(m_frame.get()) < 0) return false;
        // Example: with 1024 samples per frame, 1000 pending and 100 given, 24 complete this
        // frame, it is sent, and the remaining 76 start the next one.
        const size_t take = std::min(frames - done, m_frameSize - m_pending);
        for (size_t c = 0; c < channels; ++c) {
            auto* plane = reinterpret_cast<float*>(m_frame->extended_data[c]) + m_pending;
            for (size_t i = 0; i < take; ++i)
                plane[i] = std::clamp(samples[(done + i) * channels + c], -1.0f, 1.0f);
        }
        m_pending += take;
        done += take;
        if (m_pending == m_frameSize && !sendFrame(m_frameSize, out)) return false;
    }
    // Collects the packets the sends above produced; out holds only this call's bytes because it
    // was cleared on entry.
    return drainOutput(out);
}

bool AacEncoder::sendFrame(size_t frames, std::vector<uint8_t>& out)
{
    AVFrame* frame = nullptr;
    // Zero frames sends a null frame, the end-of-stream signal that flush relies on.
    if (frames > 0) {
        frame = m_frame.get();
        frame->nb_samples = static_cast<int>(frames);
        frame->pts = m_nextPts;
        m_nextPts += static_cast<int64_t>(frames);
    }
    // Cleared before the send, so the next encode starts a new frame whatever the result.
    m_pending = 0;
    for (;;) {
        const int result = m_av->sendFrame(m_codec.get(), frame);
        // AVERROR_EOF counts as success only for the null frame, when the codec has already been
        // told to finish.
        if (result != AVERROR(EAGAIN)) return result >= 0 || (!frame && result == AVERROR_EOF);
        // Not accepted until its output is read: drain, then offer the same frame again.
        if (!drainOutput(out)) return false;
    }
}

bool AacEncoder::drainOutput(std::vector<uint8_t>& out)
{
    for (;;) {
        const int result = m_av->receivePacket(m_codec.get(), m_packet.get());
        // EAGAIN means the codec needs more input and EOF means flushing is complete; both end the
        // loop without an error.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        if (result < 0) return false;
        writeAdtsFrame(m_packet->data, static_cast<size_t>(m_packet->size), m_config.sampleRate,
                       m_config.channels, out);
        // Releases the packet's data after copying, so the same packet can receive the next one.
        m_av->packetUnref(m_packet.get());
    }
}

bool AacEncoder::flush(std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_codec) return false;
    // The last, shorter frame goes out holding only the pending samples.
    if (m_pending > 0 && !sendFrame(m_pending, out)) return false;
    return sendFrame(0, out) && drainOutput(out);
}

void AacEncoder::close()
{
    // Members are released in the order packet, frame, codec; m_openError and m_av keep their
    // values.
    m_packet.reset();
    m_frame.reset();
    m_codec.reset();
    m_pending = 0;
    m_nextPts = 0;
    m_config = EncoderConfig{};
}

}  // namespace kestrelux
