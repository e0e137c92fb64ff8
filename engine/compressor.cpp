/*
 * Compresses audio by peak. process works in chunks of at most 256 frames. For each chunk it takes
 * the peak across channels, turns it into the reduction the static curve wants, smooths that with
 * the attack/release envelope, and scales every channel by the resulting gain. prepare and
 * configure both recompute the coefficients, so either may come first. The envelope is the only
 * state carried between calls.
 */
#include "engine/compressor.h"

#include "engine/perframe.h"
#include "engine/vectormath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kestrelux {

namespace {

constexpr float kSilenceDb = -180.0f;
constexpr float kSilenceAmplitude = 1e-9f;
constexpr float kShortestTimeMs = 0.1f;
constexpr size_t kChunkFrames = 256;  // per-frame scratch on the stack

}  // namespace

void Compressor::prepare(double sampleRate, int channels)
{
    m_sampleRate = sampleRate;
    m_channels = std::max(1, channels);
    computeCoefficients();
    m_envelopeDb = 0.0f;
}

void Compressor::configure(const CompressorSettings& settings)
{
    m_settings = settings;
    if (!(m_settings.ratio > 1.0f)) m_settings.ratio = 1.0f;
    if (!(m_settings.kneeDb > 0.0f)) m_settings.kneeDb = 0.0f;
    m_settings.attackMs = std::max(kShortestTimeMs, m_settings.attackMs);
    m_settings.releaseMs = std::max(kShortestTimeMs, m_settings.releaseMs);
    computeCoefficients();
}

void Compressor::computeCoefficients()
{
    // The coefficient is exp(-1/(time * rate)). For example, 10 ms at 48000 Hz gives exp(-1/480) ≈
    // 0.9979, so the envelope covers about 63% of a step in 480 samples.
    m_attackCoefficient = static_cast<float>(std::exp(-1.0 / (m_settings.attackMs * 0.001 * m_sampleRate)));
    m_releaseCoefficient = static_cast<float>(std::exp(-1.0 / (m_settings.releaseMs * 0.001 * m_sampleRate)));
}

void Compressor::wantedReductions(const float* peaks, float* reductionsDb, size_t frames) const
{
    constexpr auto kDbPerNeper = static_cast<float>(20.0 / std::numbers::ln10);
    const float threshold = m_settings.thresholdDb;
    const float slope = 1.0f / m_settings.ratio;
    const float knee = m_settings.kneeDb;
    // Selects instead of branches, so that the loop vectorises.
    for (size_t f = 0; f < frames; ++f) {
        const float peak = peaks[f];
        const float logPeak = vectormath::log(std::max(peak, kSilenceAmplitude));
        // A peak at or below 1e-9 counts as -180 dB instead of taking the log of almost nothing.
        const float x = peak > kSilenceAmplitude ? logPeak * kDbPerNeper : kSilenceDb;
        const float d = x - threshold;
        const float k = d + knee / 2.0f;
        const float inKnee = x + (slope - 1.0f) * k * k / (2.0f * knee);
        const float above = threshold + d * slope;
        // Below the knee (2d < knee), output equals input and the reduction is 0.
        const float outside = 2.0f * d < knee ? x : above;
        // Worked example with threshold -18, ratio 3 and knee 6. A peak at -6 dB gives d = 12,
        // outside the knee, so y = -18 + 12/3 = -14 and the reduction is 8 dB. A peak at -18 dB
        // gives k = 3, so y = -18 - (2/3) * 9 / 12 = -18.5 and the reduction is 0.5 dB.
        const float y = knee > 0.0f && 2.0f * std::fabs(d) <= knee ? inKnee : outside;
        reductionsDb[f] = x - y;
    }
}

void Compressor::gains(const float* envelopesDb, float* gains, size_t frames) const
{
    constexpr auto kNepersPerDb = static_cast<float>(std::numbers::ln10 / 20.0);
    const float makeup = m_settings.makeupDb;
    for (size_t f = 0; f < frames; ++f)
        gains[f] = vectormath::exp((makeup - envelopesDb[f]) * kNepersPerDb);
}

void Compressor::process(float* samples, size_t frames)
{
    const auto channels = static_cast<size_t>(m_channels);
    std::array<float, kChunkFrames> work;
    for (size_t done = 0; done < frames; done += kChunkFrames) {
        const size_t n = std::min(kChunkFrames, frames - done);
        float* chunk = samples + done * channels;
        perframe::peaks(chunk, n, channels, work.data());
        // work is reused in place: it holds peaks, then reductions, then envelopes, then gains.
        // Each step reads a frame before it writes it.
        wantedReductions(work.data(), work.data(), n);
        for (size_t f = 0; f < n; ++f)
            work[f] = follow(work[f]);
        gains(work.data(), work.data(), n);
        perframe::applyGains(chunk, n, channels, work.data());
    }
}

// Only the envelope is cleared; settings and coefficients stay.
void Compressor::reset()
{
    m_envelopeDb = 0.0f;
}

}  // namespace kestrelux
