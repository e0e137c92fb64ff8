#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// FLV tag bodies and the "@setDataFrame" metadata of an RTMP publisher, as pure functions.
namespace kestrelux::flv {

constexpr size_t kAdtsHeaderBytes = 7;  // without CRC
constexpr uint32_t kAacFrameSamples = 1024;

enum class AdtsFrame {
    Complete,  // frameLength bytes form one frame
    NeedMore,  // the header promises more bytes than are there (or a length below the header)
    Invalid,   // no ADTS sync word
    HasCrc,    // a CRC follows the header; its bytes would be taken for audio
};

// Looks at the frame at bytes (available >= kAdtsHeaderBytes).
AdtsFrame inspectAdts(const uint8_t* bytes, size_t available, size_t& frameLength);

// AAC, 44 kHz class, 16 bit, stereo (0xAF) or mono (0xAE).
uint8_t aacTagHeader(uint16_t channels);
// AAC LC AudioSpecificConfig; unknown rates are announced as 48000 Hz.
std::array<uint8_t, 2> audioSpecificConfig(uint32_t sampleRate, uint16_t channels);
std::vector<uint8_t> aacSequenceHeader(uint32_t sampleRate, uint16_t channels);
// A raw AAC frame body: the ADTS header left out.
std::vector<uint8_t> aacFrameBody(uint16_t channels, const uint8_t* adtsFrame, size_t frameLength);

std::vector<uint8_t> avcSequenceHeader(const std::vector<uint8_t>& decoderConfiguration);
std::vector<uint8_t> avcFrameBody(bool keyframe, const std::vector<uint8_t>& accessUnit);

struct StreamInfo {
    uint32_t sampleRate = 44100;
    uint16_t channels = 2;
    uint32_t audioKbps = 0;  // 0: announced as 320
    bool withVideo = false;
    int width = 960;
    int height = 540;
    int32_t videoKbps = 0;
};

// "@setDataFrame", "onMetaData" and an ECMA array describing the stream.
std::vector<uint8_t> metadataPayload(const StreamInfo& info);

}  // namespace kestrelux::flv
