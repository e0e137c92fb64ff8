#pragma once

#include <cstdint>
#include <string>

namespace kestrelux {

// Format codes shared by the stream outputs and the recorder.
constexpr int kFormatMp3 = 0;
constexpr int kFormatOpus = 1;
constexpr int kFormatVorbis = 2;
constexpr int kFormatFlac = 3;
constexpr int kFormatAac = 4;

// What an encoder is opened with. quality runs from 0 (best) upwards; each encoder maps it onto its
// library's own knob.
struct EncoderConfig {
    uint32_t sampleRate = 44100;  // Hz, input and output
    uint16_t channels = 2;        // 1 or 2
    uint32_t bitrateKbps = 128;   // ignored by FLAC
    int32_t variableBitrate = 0;  // 0 constant; MP3 and Vorbis: any other value, Opus: exactly 1
    int32_t quality = 3;
    std::string title;  // tags, UTF-8; an empty text writes no tag
    std::string artist;
    std::string album;
    std::string date;
};

}  // namespace kestrelux
