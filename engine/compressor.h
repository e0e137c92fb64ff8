#pragma once

#include <cstddef>

namespace kestrelux {

struct CompressorSettings {
    float thresholdDb = -18.0f;
    float ratio = 3.0f;
    float kneeDb = 6.0f;
    float attackMs = 10.0f;
    float releaseMs = 200.0f;
    float makeupDb = 0.0f;
};

// Peak compressor with a soft knee; all channels share one gain.
class Compressor {
public:
    void prepare(double sampleRate, int channels);
    // Keeps the current gain reduction, so that a change of settings does not click.
    void configure(const CompressorSettings& settings);
    void process(float* samples, size_t frames);
    void reset();

    // Current gain reduction in dB (0 or positive).
    float envelopeDb() const { return m_envelopeDb; }

private:
    void computeCoefficients();

    CompressorSettings m_settings;
    double m_sampleRate = 48000.0;
    int m_channels = 2;
    float m_attackCoefficient = 0.0f;
    float m_releaseCoefficient = 0.0f;
    float m_envelopeDb = 0.0f;
    float m_kneeStartAmplitude = 0.0f;  // below this peak the curve is flat: no reduction wanted
};

}  // namespace kestrelux
