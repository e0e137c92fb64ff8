#pragma once

#include <atomic>
#include <cstdint>

namespace kestrelux {

// Peak and RMS of the raw sound for a two-channel display, without a lock: one writer (update, pump
// thread) and one reader (take, GUI thread). Taking a reading resets the peaks, so no short peak
// between two readings is lost and each is reported once.
class LevelMeter {
public:
    struct Reading {
        uint16_t channels = 0;
        float peak[2] = {0.0f, 0.0f};
        float rms[2] = {0.0f, 0.0f};
    };

    // Pump thread only. Measures at most the first two channels; nothing for an empty block.
    void update(const float* samples, uint32_t frames, uint16_t channels);
    // GUI thread only. Peaks since the previous take, RMS of the last block (possibly of two blocks).
    Reading take();

private:
    std::atomic<float> m_peak[2] = {0.0f, 0.0f};
    std::atomic<float> m_rms[2] = {0.0f, 0.0f};
    std::atomic<uint16_t> m_channels{0};
};

}  // namespace kestrelux
