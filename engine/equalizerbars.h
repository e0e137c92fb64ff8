#pragma once

#include <vector>

namespace kestrelux {

// The animation state of the 40-bar level display: one record per animation (per video streamer run,
// per preview). Resized to 40 zeros whenever it does not hold 40 entries.
struct EqualizerBars {
    std::vector<float> levels;
    std::vector<float> peaks;
};

}  // namespace kestrelux
