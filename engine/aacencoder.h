#pragma once

#include "engine/iencoder.h"

#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace kestrelux {

class AvCodecLibrary;

// AAC LC in an ADTS byte stream. libavcodec's own AAC encoder makes the raw frames; the ADTS headers
// are ours. The library is opened by the first open, so programs without AAC never load it.
class AacEncoder final : public IEncoder {
public:
    AacEncoder();
    ~AacEncoder() override;
    AacEncoder(const AacEncoder&) = delete;
    AacEncoder& operator=(const AacEncoder&) = delete;
    AacEncoder(AacEncoder&&) = delete;
    AacEncoder& operator=(AacEncoder&&) = delete;

    bool open(const EncoderConfig& config) override;
    Message openError() const override { return m_openError; }
    bool encode(const float* samples, size_t frames, std::vector<uint8_t>& out) override;
    bool flush(std::vector<uint8_t>& out) override;
    void close() override;
    bool isOpen() const override { return m_codec != nullptr; }
    HeaderPatch headerPatch() const override { return {}; }
    EncoderConfig config() const override { return m_config; }
    std::string displayName() const override { return "AAC"; }
    std::string fileExtension() const override { return "aac"; }
    std::string mimeType() const override { return "audio/aac"; }

    // Appends one raw AAC frame of size bytes behind its 7-byte ADTS header; nothing for an empty frame.
    static void writeAdtsFrame(const uint8_t* frame, size_t size, uint32_t sampleRate, uint16_t channels,
                               std::vector<uint8_t>& out);

private:
    struct CodecDeleter {
        const AvCodecLibrary* library;  // value-initialised (null) by an empty pointer
        void operator()(AVCodecContext* context) const;
    };
    struct FrameDeleter {
        const AvCodecLibrary* library;  // value-initialised (null) by an empty pointer
        void operator()(AVFrame* frame) const;
    };
    struct PacketDeleter {
        const AvCodecLibrary* library;  // value-initialised (null) by an empty pointer
        void operator()(AVPacket* packet) const;
    };

    bool sendFrame(size_t frames, std::vector<uint8_t>& out);
    bool drainOutput(std::vector<uint8_t>& out);

    EncoderConfig m_config;
    Message m_openError;
    const AvCodecLibrary* m_av = nullptr;  // set by the first open that found the library
    std::unique_ptr<AVCodecContext, CodecDeleter> m_codec;
    std::unique_ptr<AVFrame, FrameDeleter> m_frame;
    std::unique_ptr<AVPacket, PacketDeleter> m_packet;
    size_t m_frameSize = 0;  // frames per codec frame (1024)
    size_t m_pending = 0;    // frames waiting in m_frame
    int64_t m_nextPts = 0;   // in frames
};

}  // namespace kestrelux
