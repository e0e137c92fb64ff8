#pragma once

#include <cstddef>

namespace kestrelux {

struct LevelerSettings {
    float targetDb = -18.0f;
    float maxGainDb = 10.0f;
    float maxCutDb = 10.0f;
    float gateDb = -50.0f;
    float riseSeconds = 1.5f;
    float fallSeconds = 0.3f;
    float windowMs = 180.0f;
};

// Slow automatic gain toward a target loudness. Holds its gain in pauses (below the gate) and in the
// tails of loud passages, so that neither pumps the noise floor up.
class Leveler {
public:
    void prepare(double sampleRate, int channels);
    void configure(const LevelerSettings& settings);
    void process(float* samples, size_t frames);
    void reset();

    // Positive when the sound is raised.
    float currentGainDb() const { return m_gainDb; }

private:
    void computeCoefficients();

    LevelerSettings m_settings;
    double m_sampleRate = 48000.0;
    int m_channels = 2;
    double m_slowMeanSquare = 0.0;
    double m_fastMeanSquare = 0.0;
    float m_gainDb = 0.0f;
    double m_windowCoefficient = 0.0;
    double m_fastCoefficient = 0.0;
    double m_riseCoefficient = 0.0;
    double m_fallCoefficient = 0.0;
    double m_gatePower = 0.0;  // the gate as a mean square
};

}  // namespace kestrelux
