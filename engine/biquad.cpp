/*
 * Computes second-order Butterworth high-pass and low-pass coefficients into a Biquad. Both
 * designs share the feedback terms and the input check in designCommon, then fill in their own
 * feed-forward terms. Redesigning leaves the filter state as it is; only reset clears it.
 */
#include "engine/biquad.h"

#include <cmath>
#include <numbers>

namespace kestrelux {

namespace {

// Shared part of both designs; false when the section must pass the signal unchanged.
bool designCommon(Biquad& section, double sampleRate, double cutoffHz, double& cosW, double& a0)
{
    // The negated tests also send NaN or negative values to pass-through. For example, a 24000 Hz
    // cutoff at 48000 Hz sits at half the rate and passes through.
    if (!(sampleRate > 0.0) || !(cutoffHz > 0.0) || cutoffHz >= sampleRate * 0.5) {
        section.b0 = 1.0;
        section.b1 = section.b2 = section.a1 = section.a2 = 0.0;
        return false;
    }
    const double w = 2.0 * std::numbers::pi * cutoffHz / sampleRate;
    // With Q = 1/sqrt 2, alpha = sin(w) / (2Q) becomes sin(w) / sqrt 2.
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    cosW = std::cos(w);
    a0 = 1.0 + alpha;
    // Dividing by a0 normalises the leading feedback coefficient to 1, which step() assumes.
    section.a1 = -2.0 * cosW / a0;
    section.a2 = (1.0 - alpha) / a0;
    return true;
}

}  // namespace

void Biquad::designHighPass(double sampleRate, double cutoffHz)
{
    double cosW = 0.0;
    double a0 = 1.0;
    if (!designCommon(*this, sampleRate, cutoffHz, cosW, a0)) return;
    b0 = b2 = (1.0 + cosW) / 2.0 / a0;
    b1 = -(1.0 + cosW) / a0;
}

void Biquad::designLowPass(double sampleRate, double cutoffHz)
{
    double cosW = 0.0;
    double a0 = 1.0;
    if (!designCommon(*this, sampleRate, cutoffHz, cosW, a0)) return;
    b0 = b2 = (1.0 - cosW) / 2.0 / a0;
    b1 = (1.0 - cosW) / a0;
}

void Biquad::reset()
{
    m_z1 = 0.0;
    m_z2 = 0.0;
}

}  // namespace kestrelux
