#pragma once

#include "engine/iencoder.h"
#include "engine/oggstream.h"

#include <memory>

struct OpusEncoder;

namespace kestrelux {

// Opus in 20 ms frames, packed into an Ogg Opus stream.
class OpusOggEncoder final : public IEncoder {
public:
    OpusOggEncoder();
    ~OpusOggEncoder() override;
    OpusOggEncoder(const OpusOggEncoder&) = delete;
    OpusOggEncoder& operator=(const OpusOggEncoder&) = delete;
    OpusOggEncoder(OpusOggEncoder&&) = delete;
    OpusOggEncoder& operator=(OpusOggEncoder&&) = delete;

    bool open(const EncoderConfig& config) override;
    Message openError() const override { return m_openError; }
    bool encode(const float* samples, size_t frames, std::vector<uint8_t>& out) override;
    bool flush(std::vector<uint8_t>& out) override;
    void close() override;
    bool isOpen() const override { return m_opus != nullptr; }
    HeaderPatch headerPatch() const override { return {}; }
    EncoderConfig config() const override { return m_config; }
    std::string displayName() const override { return "Opus (Ogg)"; }
    std::string fileExtension() const override { return "opus"; }
    std::string mimeType() const override { return "audio/ogg"; }

private:
    struct OpusDeleter {
        void operator()(OpusEncoder* encoder) const;
    };

    bool writeHeaders(std::vector<uint8_t>& out);
    bool encodeFrame(bool endOfStream, std::vector<uint8_t>& out);

    EncoderConfig m_config;
    Message m_openError;
    std::unique_ptr<OpusEncoder, OpusDeleter> m_opus;
    OggStream m_ogg;
    std::vector<float> m_fifo;  // interleaved samples not yet encoded
    size_t m_fifoStart = 0;     // consumed samples at the front, removed in one go
    std::vector<uint8_t> m_packet;
    size_t m_frameSize = 0;     // samples per channel in 20 ms
    int m_lookahead = 0;        // samples per channel at sampleRate
    uint16_t m_preSkip = 0;     // 48 kHz samples
    int64_t m_granule = 0;      // 48 kHz samples, pre-skip included
    int64_t m_inputFrames = 0;  // frames handed in since open, at sampleRate
    bool m_headersWritten = false;
};

}  // namespace kestrelux
