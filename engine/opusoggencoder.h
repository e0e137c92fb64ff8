#pragma once

#include "engine/iencoder.h"
#include "engine/oggstream.h"

#include <deque>
#include <memory>
#include <optional>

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
    bool canRetitle() const override { return true; }
    bool retitle(const StreamMetadata& tags) override;

private:
    struct OpusDeleter {
        void operator()(OpusEncoder* encoder) const;
    };

    bool writeHeaders(std::vector<uint8_t>& out);
    bool encodeFrame(bool endOfStream, std::vector<uint8_t>& out);
    // Ends the logical stream with the packet just submitted and starts the next one with the
    // waiting tags, its decoder primed by the latest packets again.
    bool startNextStream(std::vector<uint8_t>& out);
    bool submitAudio(const uint8_t* packet, size_t size, bool endOfStream, int64_t granule);

    EncoderConfig m_config;
    Message m_openError;
    std::unique_ptr<OpusEncoder, OpusDeleter> m_opus;
    OggStream m_ogg;
    std::vector<float> m_fifo;  // interleaved samples not yet encoded
    size_t m_fifoStart = 0;     // consumed samples at the front, removed in one go
    std::vector<uint8_t> m_packet;
    size_t m_frameSize = 0;     // samples per channel in 20 ms
    int m_lookahead = 0;        // samples per channel at sampleRate
    uint16_t m_preSkip = 0;     // 48 kHz samples: the encoder's look-ahead
    uint16_t m_headPreSkip = 0;  // written into the current logical stream's head
    int64_t m_granule = 0;      // 48 kHz samples, m_preSkip included, over all logical streams
    int64_t m_granuleOffset = 0;  // added in the current logical stream: its pre-skip differs
    std::optional<StreamMetadata> m_nextTags;  // for the logical stream after the next packet
    std::deque<std::vector<uint8_t>> m_recentPackets;  // primes the decoders of the next stream
    int64_t m_inputFrames = 0;  // frames handed in since open, at sampleRate
    bool m_headersWritten = false;
};

}  // namespace kestrelux
