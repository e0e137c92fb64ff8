/*
 * Delays the sound by the look-ahead and multiplies it by the moving average of the smallest
 * wanted gain over the window, so the gain has reached a peak's level by the time the delayed peak
 * comes out. prepare and configure both redesign and then reset, which clears the delay, the
 * minimum queue and the average.
 */
#include "engine/limiter.h"

#include "engine/decibels.h"

#include <algorithm>
#include <cmath>

namespace kestrelux {

void Limiter::prepare(double sampleRate, int channels)
{
    m_sampleRate = sampleRate;
    m_channels = std::max(1, channels);
    design();
}

void Limiter::configure(const LimiterSettings& settings)
{
    m_settings = settings;
    design();
}

void Limiter::design()
{
    // Example: 5 ms at 48000 Hz gives 240 frames; anything rounding below 2 becomes 1, which means
    // no delay at all.
    const double n = std::round(m_settings.lookaheadMs * 0.001 * m_sampleRate);  // halves away from zero
    m_lookahead = n < 2.0 ? 1 : static_cast<uint64_t>(n);
    m_ceiling = static_cast<float>(decibels::toGain(static_cast<double>(m_settings.ceilingDb)));
    m_releaseCoefficient = static_cast<float>(
        std::exp(-1.0 / (std::max(0.1, static_cast<double>(m_settings.releaseMs)) * 0.001 * m_sampleRate)));
    reset();
}

void Limiter::reset()
{
    m_delay.assign(m_lookahead > 1 ? static_cast<size_t>(m_channels) * (m_lookahead - 1) : 0, 0.0f);
    m_delayPosition = 0;
    // A window full of 1.0 is represented by its newest entry alone.
    m_minimumFrames.assign(m_lookahead, 0);
    m_minimumGains.assign(m_lookahead, 1.0f);
    m_minimumHead = 0;
    m_minimumCount = 1;
    m_frameCounter = 1;
    m_averaging.assign(m_lookahead, 1.0f);
    m_windowPosition = 0;
    m_runningSum = static_cast<double>(m_lookahead);
    m_smoothedGain = 1.0f;
}

void Limiter::process(float* samples, size_t frames)
{
    const auto channels = static_cast<size_t>(m_channels);
    const size_t capacity = m_minimumGains.size();
    const double length = static_cast<double>(m_lookahead);
    float gain = 1.0f;
    for (size_t f = 0; f < frames; ++f) {
        float* frame = samples + f * channels;
        float peak = 0.0f;
        for (size_t c = 0; c < channels; ++c)
            peak = std::max(peak, std::fabs(frame[c]));
        const float wanted = peak > m_ceiling ? m_ceiling / peak : 1.0f;

        // Sliding minimum: drop what left the window, then every entry the new one undercuts.
        const uint64_t frameIndex = m_frameCounter++;
        // Each frame adds one entry with a new index, so at most one entry, the head, can expire
        // per frame, and the queue never holds more than m_lookahead entries.
        if (m_minimumFrames[m_minimumHead] + m_lookahead <= frameIndex) {
            m_minimumHead = m_minimumHead + 1 == capacity ? 0 : m_minimumHead + 1;
            --m_minimumCount;
        }
        while (m_minimumCount > 0) {
            const size_t back = (m_minimumHead + m_minimumCount - 1) % capacity;
            if (m_minimumGains[back] < wanted) break;
            --m_minimumCount;
        }
        const size_t slot = (m_minimumHead + m_minimumCount) % capacity;
        m_minimumFrames[slot] = frameIndex;
        m_minimumGains[slot] = wanted;
        ++m_minimumCount;
        float g = m_minimumGains[m_minimumHead];

        // Drops take effect at once; rises approach the new minimum by the release factor.
        if (g >= m_smoothedGain) g = g + (m_smoothedGain - g) * m_releaseCoefficient;
        m_smoothedGain = g;

        m_runningSum = m_runningSum - m_averaging[m_windowPosition] + g;
        m_averaging[m_windowPosition] = g;
        m_windowPosition = m_windowPosition + 1 == m_lookahead ? 0 : m_windowPosition + 1;
        // Averaging over m_lookahead frames turns a sudden drop into a linear ramp as long as the
        // look-ahead; min stops rounding in the running sum from lifting the gain above 1.
        gain = static_cast<float>(std::min(1.0, m_runningSum / length));

        if (m_lookahead == 1) {
            for (size_t c = 0; c < channels; ++c)
                frame[c] *= gain;
        } else {
            float* delayed = m_delay.data() + m_delayPosition * channels;
            for (size_t c = 0; c < channels; ++c) {
                const float in = frame[c];
                frame[c] = delayed[c] * gain;
                delayed[c] = in;
            }
            // The ring holds m_lookahead - 1 frames, and each slot is read before it is
            // overwritten.
            m_delayPosition = m_delayPosition + 1 == m_lookahead - 1 ? 0 : m_delayPosition + 1;
        }
    }
    if (frames > 0) m_reductionDb = gain < 1.0f ? -20.0f * std::log10(gain) : 0.0f;
}

}  // namespace kestrelux
