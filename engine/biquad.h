#pragma once

#include <cmath>

namespace kestrelux {

// One second-order filter section (transposed direct form II). A new section passes the signal unchanged.
class Biquad {
public:
    float tick(float in)
    {
        const float out = step(in);
        flushTinyState();
        return out;
    }

    // tick without the flush, for block loops that call flushTinyState once per block: what the flush
    // drops is far below float resolution, and within one block the state cannot decay into denormals
    // for long.
    float step(float in)
    {
        const double x = in;
        const double y = b0 * x + m_z1;
        m_z1 = b1 * x - a1 * y + m_z2;
        m_z2 = b2 * x - a2 * y;
        return static_cast<float>(y);
    }

    // Keeps the recursion out of denormals once the input has gone quiet.
    void flushTinyState()
    {
        m_z1 = std::fabs(m_z1) < 1e-20 ? 0.0 : m_z1;
        m_z2 = std::fabs(m_z2) < 1e-20 ? 0.0 : m_z2;
    }

    // Butterworth designs (Q = 1/sqrt 2). A cutoff that is not positive or not below half the rate makes
    // the section pass-through. Only the coefficients change; the state is kept.
    void designHighPass(double sampleRate, double cutoffHz);
    void designLowPass(double sampleRate, double cutoffHz);
    void reset();

    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

private:
    double m_z1 = 0.0;
    double m_z2 = 0.0;
};

}  // namespace kestrelux
