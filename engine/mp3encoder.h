#pragma once

#include "engine/iencoder.h"

#include <memory>

struct lame_global_struct;

namespace kestrelux {

// MP3 through LAME, with an ID3v2.4 tag in front of the first audio bytes when tags are set.
class Mp3Encoder final : public IEncoder {
public:
    Mp3Encoder();
    ~Mp3Encoder() override;
    Mp3Encoder(const Mp3Encoder&) = delete;
    Mp3Encoder& operator=(const Mp3Encoder&) = delete;
    Mp3Encoder(Mp3Encoder&&) = delete;
    Mp3Encoder& operator=(Mp3Encoder&&) = delete;

    bool open(const EncoderConfig& config) override;
    Message openError() const override { return m_openError; }
    bool encode(const float* samples, size_t frames, std::vector<uint8_t>& out) override;
    bool flush(std::vector<uint8_t>& out) override;
    void close() override;
    bool isOpen() const override { return m_lame != nullptr; }
    HeaderPatch headerPatch() const override { return {}; }
    EncoderConfig config() const override { return m_config; }
    std::string displayName() const override { return "MP3 (LAME)"; }
    std::string fileExtension() const override { return "mp3"; }
    std::string mimeType() const override { return "audio/mpeg"; }

private:
    struct LameDeleter {
        void operator()(lame_global_struct* lame) const;
    };

    EncoderConfig m_config;
    Message m_openError;
    std::unique_ptr<lame_global_struct, LameDeleter> m_lame;
    std::vector<float> m_left;  // grown, never shrunk: steady streaming does not allocate
    std::vector<float> m_right;
    std::vector<uint8_t> m_pendingTag;
};

}  // namespace kestrelux
