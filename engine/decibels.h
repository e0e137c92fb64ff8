#pragma once

#include <cmath>
#include <numbers>

// Level conversions on the audio path. Written with exp/log rather than pow/log10, which are markedly
// slower per sample; the results agree within the rounding of the float that keeps them.
namespace kestrelux::decibels {

// 10^(db / 20)
inline double toGain(double db)
{
    return std::exp(db * (std::numbers::ln10 / 20.0));
}
inline float toGain(float db)
{
    return std::exp(db * static_cast<float>(std::numbers::ln10 / 20.0));
}

// 20 * log10(amplitude)
inline float fromAmplitude(float amplitude)
{
    return std::log(amplitude) * static_cast<float>(20.0 / std::numbers::ln10);
}

// 10 * log10(power)
inline double fromPower(double power)
{
    return std::log(power) * (10.0 / std::numbers::ln10);
}

}  // namespace kestrelux::decibels
