#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kestrelux {

// The latest 2048 samples of the processed sound, mixed to mono, turned on request into band levels for
// the level display of the video picture. Shared by the session (feeding) and the video streamers.
class SpectrumTap {
public:
    static constexpr size_t kSize = 2048;

    // Pump thread.
    void push(const float* samples, size_t frames, uint16_t channels, unsigned sampleRate);
    // Any thread, several at once. Levels 0..1, lowest frequency first; empty before the first push
    // or for a count of 0. Readers asking between the same two pushes share one computation.
    std::vector<float> bands(size_t count);

private:
    std::mutex m_mutex;
    std::array<float, kSize> m_ring{};
    uint64_t m_writePosition = 0;  // next sample goes here, so it is also the oldest
    unsigned m_sampleRate = 0;
    uint64_t m_pushCounter = 0;
    std::vector<float> m_cache;
    uint64_t m_cacheCounter = UINT64_MAX;  // none
};

}  // namespace kestrelux
