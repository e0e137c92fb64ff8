/*
 * Measures the first two channels of each interleaved block on the pump thread and hands peaks and
 * RMS to the GUI thread through relaxed atomics, so one reading may mix values from neighbouring
 * blocks.
 */
#include "engine/levelmeter.h"

#include <algorithm>
#include <cmath>

namespace kestrelux {

void LevelMeter::update(const float* samples, uint32_t frames, uint16_t channels)
{
    if (!samples || frames == 0 || channels == 0) return;
    const uint16_t measured = std::min<uint16_t>(channels, 2);
    for (uint16_t c = 0; c < measured; ++c) {
        float largest = 0.0f;
        double squares = 0.0;
        for (uint32_t frame = 0; frame < frames; ++frame) {
            const float x = samples[static_cast<size_t>(frame) * channels + c];
            largest = std::max(largest, std::fabs(x));
            squares += static_cast<double>(x) * x;
        }
        float peak = m_peak[c].load(std::memory_order_relaxed);
        // If take zeroes the peak between the load and the exchange, the exchange fails, reloads 0
        // and still stores the larger value, so that peak is not lost.
        while (largest > peak && !m_peak[c].compare_exchange_weak(peak, largest, std::memory_order_relaxed)) {
        }
        m_rms[c].store(static_cast<float>(std::sqrt(squares / frames)), std::memory_order_relaxed);
    }
    m_channels.store(measured, std::memory_order_relaxed);
}

LevelMeter::Reading LevelMeter::take()
{
    Reading reading;
    reading.channels = m_channels.load(std::memory_order_relaxed);
    for (int c = 0; c < 2; ++c) {
        reading.peak[c] = m_peak[c].exchange(0.0f, std::memory_order_relaxed);
        reading.rms[c] = m_rms[c].load(std::memory_order_relaxed);
    }
    return reading;
}

}  // namespace kestrelux
