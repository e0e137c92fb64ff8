#pragma once

#include <cstdint>
#include <vector>

namespace kestrelux {

// One encoded picture as FLV video tags carry it.
struct H264Output {
    // AVC decoder configuration record; only with a keyframe.
    std::vector<uint8_t> sequenceHeader;
    // The picture's slice NAL units, each preceded by its length as 4 bytes big-endian.
    std::vector<uint8_t> data;
    bool keyframe = false;

    void clear()
    {
        sequenceHeader.clear();
        data.clear();
        keyframe = false;
    }
};

}  // namespace kestrelux
