#include "engine/compressor.h"

#include "engine/decibels.h"

#include <algorithm>
#include <cmath>

namespace kestrelux {

namespace {

constexpr float kSilenceDb = -180.0f;
constexpr float kSilenceAmplitude = 1e-9f;
constexpr float kShortestTimeMs = 0.1f;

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
    m_attackCoefficient = static_cast<float>(std::exp(-1.0 / (m_settings.attackMs * 0.001 * m_sampleRate)));
    m_releaseCoefficient = static_cast<float>(std::exp(-1.0 / (m_settings.releaseMs * 0.001 * m_sampleRate)));
    m_kneeStartAmplitude = static_cast<float>(
        decibels::toGain(static_cast<double>(m_settings.thresholdDb) - m_settings.kneeDb * 0.5));
}

void Compressor::process(float* samples, size_t frames)
{
    const auto channels = static_cast<size_t>(m_channels);
    const float threshold = m_settings.thresholdDb;
    const float slope = 1.0f / m_settings.ratio;
    const float knee = m_settings.kneeDb;
    const float makeup = m_settings.makeupDb;
    float appliedDb = m_envelopeDb;
    float gain = decibels::toGain(makeup - appliedDb);
    for (size_t f = 0; f < frames; ++f) {
        float* frame = samples + f * channels;
        float peak = 0.0f;
        for (size_t c = 0; c < channels; ++c)
            peak = std::max(peak, std::fabs(frame[c]));

        float reduction = 0.0f;  // flat below the knee: y = x
        if (peak >= m_kneeStartAmplitude) {
            const float x = peak > kSilenceAmplitude ? decibels::fromAmplitude(peak) : kSilenceDb;
            const float d = x - threshold;
            float y = x;
            if (knee > 0.0f && 2.0f * std::fabs(d) <= knee) {
                const float k = d + knee / 2.0f;
                y = x + (slope - 1.0f) * k * k / (2.0f * knee);
            } else if (2.0f * d >= knee) {
                y = threshold + d * slope;
            }
            reduction = x - y;
        }
        const float coefficient = reduction > m_envelopeDb ? m_attackCoefficient : m_releaseCoefficient;
        m_envelopeDb = (1.0f - coefficient) * reduction + coefficient * m_envelopeDb;

        if (m_envelopeDb != appliedDb) {
            appliedDb = m_envelopeDb;
            gain = decibels::toGain(makeup - appliedDb);
        }
        for (size_t c = 0; c < channels; ++c)
            frame[c] *= gain;
    }
}

void Compressor::reset()
{
    m_envelopeDb = 0.0f;
}

}  // namespace kestrelux
