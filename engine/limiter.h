#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrelux {

struct LimiterSettings {
    float ceilingDb = -1.0f;
    float lookaheadMs = 5.0f;
    float releaseMs = 100.0f;
};

// Look-ahead peak limiter: the sound is delayed by the look-ahead, so that the gain has ramped down
// before a peak comes out.
class Limiter {
public:
    void prepare(double sampleRate, int channels);
    // Always clears the delay line and the gain windows.
    void configure(const LimiterSettings& settings);
    void process(float* samples, size_t frames);
    void reset();

    // Gain reduction in dB of the last frame processed (0 or positive).
    float reductionDb() const { return m_reductionDb; }
    // Look-ahead in frames; the sound comes out this many frames minus one later.
    uint64_t lookaheadFrames() const { return m_lookahead; }

private:
    void design();

    LimiterSettings m_settings;
    double m_sampleRate = 48000.0;
    int m_channels = 2;
    uint64_t m_lookahead = 1;
    float m_ceiling = 1.0f;
    float m_releaseCoefficient = 0.0f;
    std::vector<float> m_delay;
    uint64_t m_delayPosition = 0;
    // Smallest gain wanted over the last m_lookahead frames, kept as a monotonic queue of (frame, gain)
    // so that each frame costs O(1) instead of a scan of the whole window.
    std::vector<uint64_t> m_minimumFrames;
    std::vector<float> m_minimumGains;
    size_t m_minimumHead = 0;
    size_t m_minimumCount = 0;
    uint64_t m_frameCounter = 0;
    std::vector<float> m_averaging;
    uint64_t m_windowPosition = 0;
    double m_runningSum = 1.0;
    float m_smoothedGain = 1.0f;
    float m_reductionDb = 0.0f;
};

}  // namespace kestrelux
