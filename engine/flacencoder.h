#pragma once

#include "engine/iencoder.h"

#include <memory>

struct FLAC__StreamMetadata;

namespace kestrelux {

// 16-bit FLAC through libFLAC. The library cannot seek back in our output, so the final STREAMINFO
// block is handed out as a header patch for the file's owner to write.
class FlacEncoder final : public IEncoder {
public:
    FlacEncoder();
    ~FlacEncoder() override;
    FlacEncoder(const FlacEncoder&) = delete;
    FlacEncoder& operator=(const FlacEncoder&) = delete;
    FlacEncoder(FlacEncoder&&) = delete;
    FlacEncoder& operator=(FlacEncoder&&) = delete;

    bool open(const EncoderConfig& config) override;
    Message openError() const override { return m_openError; }
    bool encode(const float* samples, size_t frames, std::vector<uint8_t>& out) override;
    bool flush(std::vector<uint8_t>& out) override;
    void close() override;
    bool isOpen() const override { return m_library != nullptr; }
    // Offset 8 (after "fLaC" and the block header) and the 34 bytes of the final STREAMINFO.
    HeaderPatch headerPatch() const override;
    EncoderConfig config() const override { return m_config; }
    std::string displayName() const override { return "FLAC"; }
    std::string fileExtension() const override { return "flac"; }
    std::string mimeType() const override { return "audio/flac"; }

private:
    struct Library;

    static void captureStreamInfo(Library& library, const FLAC__StreamMetadata& metadata);

    EncoderConfig m_config;
    Message m_openError;
    std::unique_ptr<Library> m_library;
};

}  // namespace kestrelux
