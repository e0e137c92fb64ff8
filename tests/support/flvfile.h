#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qwtest {

// One tag of an FLV file: 8 audio, 9 video, 18 script data.
struct FlvTag {
    uint8_t type = 0;
    uint32_t timestamp = 0;  // ms
    std::vector<uint8_t> body;
};

// Every tag of an FLV file in file order; empty when it is no FLV file.
std::vector<FlvTag> readFlvTags(const std::string& path);

// Media made with ffmpeg for a test, read back into memory.
struct H264Clip {
    std::vector<uint8_t> decoderConfiguration;  // AVC decoder configuration record
    struct Frame {
        std::vector<uint8_t> data;  // the bytes behind the 5-byte AVC tag header
        bool keyframe = false;
        uint32_t timestampMs = 0;
    };
    std::vector<Frame> frames;
};

// AAC LC in ADTS frames (a sine tone); empty on failure.
std::vector<uint8_t> makeAdtsAac(const std::string& folder, double seconds, int sampleRate, int channels);
// H.264 from libx264 (320x180, 30 frames/s, a keyframe every keyframeInterval frames).
H264Clip makeH264Clip(const std::string& folder, double seconds, int keyframeInterval);

}  // namespace qwtest
