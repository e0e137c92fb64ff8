#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

// Loops over interleaved frames shared by the gain stages, written per channel count so that the
// common counts vectorise.
namespace kestrelux::perframe {

// The largest absolute sample of each frame.
inline void peaks(const float* samples, size_t frames, size_t channels, float* peaks)
{
    if (channels == 2) {
        for (size_t f = 0; f < frames; ++f)
            peaks[f] = std::max(std::max(0.0f, std::fabs(samples[2 * f])), std::fabs(samples[2 * f + 1]));
        return;
    }
    for (size_t f = 0; f < frames; ++f) {
        float peak = 0.0f;
        for (size_t c = 0; c < channels; ++c)
            peak = std::max(peak, std::fabs(samples[f * channels + c]));
        peaks[f] = peak;
    }
}

// Multiplies every sample of frame f by gains[f].
inline void applyGains(float* samples, size_t frames, size_t channels, const float* gains)
{
    if (channels == 2) {
        for (size_t f = 0; f < frames; ++f) {
            samples[2 * f] *= gains[f];
            samples[2 * f + 1] *= gains[f];
        }
        return;
    }
    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < channels; ++c)
            samples[f * channels + c] *= gains[f];
}

}  // namespace kestrelux::perframe
