/*
 * Ogg Vorbis encoder behind IEncoder. All libvorbis and Ogg state lives in one private Library,
 * which exists from a successful open until close; isOpen reports exactly that.
 */
#pragma once

#include "engine/iencoder.h"
#include "engine/oggstream.h"

#include <memory>

namespace kestrelux {

// Vorbis I in an Ogg logical stream.
class VorbisEncoder final : public IEncoder {
public:
    VorbisEncoder();
    ~VorbisEncoder() override;
    // Copying and moving are deleted, so the encoder state has a single owner.
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;
    VorbisEncoder(VorbisEncoder&&) = delete;
    VorbisEncoder& operator=(VorbisEncoder&&) = delete;

    bool open(const EncoderConfig& config) override;
    Message openError() const override { return m_openError; }
    bool encode(const float* samples, size_t frames, std::vector<uint8_t>& out) override;
    bool flush(std::vector<uint8_t>& out) override;
    void close() override;
    // Still true after flush has finished the stream; only close makes it false.
    bool isOpen() const override { return m_library != nullptr; }
    HeaderPatch headerPatch() const override { return {}; }
    EncoderConfig config() const override { return m_config; }
    std::string displayName() const override { return "Vorbis (Ogg)"; }
    std::string fileExtension() const override { return "ogg"; }
    std::string mimeType() const override { return "audio/ogg"; }

private:
    struct Library;

    bool writeHeaders(std::vector<uint8_t>& out);
    void drainBlocks(std::vector<uint8_t>& out);

    EncoderConfig m_config;
    Message m_openError;
    std::unique_ptr<Library> m_library;
};

}  // namespace kestrelux
