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

    // process() in three steps, so that the three-band compressor can run its bands side by side and
    // apply their gains in one pass. Step 1: the reduction the static curve wants for each frame's peak.
    void wantedReductions(const float* peaks, float* reductionsDb, size_t frames) const;
    // Step 2, frame by frame: moves the envelope toward the wanted reduction and returns it.
    float follow(float reductionDb)
    {
        const float attacked =
            (1.0f - m_attackCoefficient) * reductionDb + m_attackCoefficient * m_envelopeDb;
        const float released =
            (1.0f - m_releaseCoefficient) * reductionDb + m_releaseCoefficient * m_envelopeDb;
        m_envelopeDb = reductionDb > m_envelopeDb ? attacked : released;
        return m_envelopeDb;
    }
    // Step 3: the linear gain (makeup included) for each envelope value; may work in place.
    void gains(const float* envelopesDb, float* gains, size_t frames) const;

private:
    void computeCoefficients();

    CompressorSettings m_settings;
    double m_sampleRate = 48000.0;
    int m_channels = 2;
    float m_attackCoefficient = 0.0f;
    float m_releaseCoefficient = 0.0f;
    float m_envelopeDb = 0.0f;
};

}  // namespace kestrelux
