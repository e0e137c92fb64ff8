#include "engine/leveler.h"

#include "engine/perframe.h"
#include "engine/vectormath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kestrelux {

namespace {

constexpr double kFastWindowSeconds = 0.02;
constexpr double kSilencePower = 1e-12;  // -120 dB, the floor of both level readings
constexpr size_t kChunkFrames = 256;     // per-frame scratch on the stack

double smoothingCoefficient(double seconds, double sampleRate)
{
    return 1.0 - std::exp(-1.0 / (std::max(0.001, seconds) * sampleRate));
}

}  // namespace

void Leveler::prepare(double sampleRate, int channels)
{
    m_sampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    m_channels = std::max(1, channels);
    computeCoefficients();
    reset();
}

void Leveler::configure(const LevelerSettings& settings)
{
    m_settings = settings;
    m_settings.maxGainDb = std::max(0.0f, m_settings.maxGainDb);
    m_settings.maxCutDb = std::max(0.0f, m_settings.maxCutDb);
    computeCoefficients();
    m_gainDb = std::clamp(m_gainDb, -m_settings.maxCutDb, m_settings.maxGainDb);
}

void Leveler::computeCoefficients()
{
    m_windowCoefficient = smoothingCoefficient(m_settings.windowMs * 0.001, m_sampleRate);
    m_fastCoefficient = 1.0 - std::exp(-1.0 / (kFastWindowSeconds * m_sampleRate));
    m_riseCoefficient = smoothingCoefficient(m_settings.riseSeconds, m_sampleRate);
    m_fallCoefficient = smoothingCoefficient(m_settings.fallSeconds, m_sampleRate);
    m_gatePower = std::pow(10.0, m_settings.gateDb / 10.0);
}

void Leveler::process(float* samples, size_t frames)
{
    constexpr auto kDbPerNeper = static_cast<float>(10.0 / std::numbers::ln10);   // for powers
    constexpr auto kNepersPerDb = static_cast<float>(std::numbers::ln10 / 20.0);  // for amplitudes
    const auto channels = static_cast<size_t>(m_channels);
    const double maxGain = m_settings.maxGainDb;
    const double maxCut = m_settings.maxCutDb;
    // Per chunk: the two recursions of the levels, the slow level in dB for all frames at once (only
    // float precision is needed there: it moves a float gain by a small fraction), the recursion of
    // the gain, and its conversion to linear for all frames at once.
    std::array<float, kChunkFrames> level;  // slow level, then in dB, then the gain
    std::array<bool, kChunkFrames> moves;
    for (size_t done = 0; done < frames; done += kChunkFrames) {
        const size_t n = std::min(kChunkFrames, frames - done);
        float* chunk = samples + done * channels;
        for (size_t f = 0; f < n; ++f) {
            const float* frame = chunk + f * channels;
            double sum = 0.0;
            for (size_t c = 0; c < channels; ++c)
                sum += static_cast<double>(frame[c]) * frame[c];
            const double meanSquare = sum / static_cast<double>(channels);
            m_slowMeanSquare += (meanSquare - m_slowMeanSquare) * m_windowCoefficient;
            m_fastMeanSquare += (meanSquare - m_fastMeanSquare) * m_fastCoefficient;
            // Both conditions compared as powers: above the gate, and no more than 10 dB below the slow
            // level.
            const double slow = std::max(kSilencePower, m_slowMeanSquare);
            const double fast = std::max(kSilencePower, m_fastMeanSquare);
            level[f] = static_cast<float>(slow);
            moves[f] = fast > m_gatePower && fast > slow * 0.1;
        }
        for (size_t f = 0; f < n; ++f)
            level[f] = vectormath::log(level[f]) * kDbPerNeper;
        for (size_t f = 0; f < n; ++f) {
            if (moves[f]) {
                const double wanted =
                    std::clamp(m_settings.targetDb - static_cast<double>(level[f]), -maxCut, maxGain);
                const double current = m_gainDb;
                const double coefficient = wanted > current ? m_riseCoefficient : m_fallCoefficient;
                m_gainDb = static_cast<float>(current + (wanted - current) * coefficient);
            }
            level[f] = m_gainDb;
        }
        for (size_t f = 0; f < n; ++f)
            level[f] = vectormath::exp(level[f] * kNepersPerDb);
        perframe::applyGains(chunk, n, channels, level.data());
    }
}

void Leveler::reset()
{
    m_slowMeanSquare = 0.0;
    m_fastMeanSquare = 0.0;
    m_gainDb = 0.0f;
}

}  // namespace kestrelux
