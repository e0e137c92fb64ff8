#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

// Test signals generated in the test, and measurements of what comes out.
namespace qwtest::signals {

constexpr double kRate = 48000.0;

inline size_t framesFor(double seconds, double rate = kRate)
{
    return static_cast<size_t>(std::lround(seconds * rate));
}

// Interleaved sine, the same on every channel.
inline std::vector<float> sine(double hz, double amplitude, size_t frames, int channels = 2,
                               double rate = kRate)
{
    std::vector<float> out(frames * static_cast<size_t>(channels));
    for (size_t f = 0; f < frames; ++f) {
        const auto v = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(f) / rate));
        for (int c = 0; c < channels; ++c)
            out[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] = v;
    }
    return out;
}

// Interleaved square wave of +-amplitude (its peak is the same in every frame).
inline std::vector<float> square(double hz, double amplitude, size_t frames, int channels = 2,
                                 double rate = kRate)
{
    std::vector<float> out(frames * static_cast<size_t>(channels));
    for (size_t f = 0; f < frames; ++f) {
        const double phase = std::fmod(hz * static_cast<double>(f) / rate, 1.0);
        const auto v = static_cast<float>(phase < 0.5 ? amplitude : -amplitude);
        for (int c = 0; c < channels; ++c)
            out[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] = v;
    }
    return out;
}

inline void add(std::vector<float>& to, const std::vector<float>& signal)
{
    for (size_t i = 0; i < std::min(to.size(), signal.size()); ++i)
        to[i] += signal[i];
}

inline std::vector<float> concat(std::vector<float> a, const std::vector<float>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Amplitude of the component at hz in one channel over frames [from, from + count), by correlation;
// exact when the range holds whole periods.
inline double toneAmplitude(const std::vector<float>& s, int channels, double hz, size_t from, size_t count,
                            int channel = 0, double rate = kRate)
{
    double re = 0.0;
    double im = 0.0;
    for (size_t f = from; f < from + count; ++f) {
        const double x = s[f * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
        const double w = 2.0 * std::numbers::pi * hz * static_cast<double>(f) / rate;
        re += x * std::cos(w);
        im += x * std::sin(w);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(count);
}

inline double peak(const std::vector<float>& s, size_t fromSample = 0, size_t toSample = SIZE_MAX)
{
    double p = 0.0;
    for (size_t i = fromSample; i < std::min(toSample, s.size()); ++i)
        p = std::max(p, static_cast<double>(std::fabs(s[i])));
    return p;
}

inline double toDb(double amplitude)
{
    return 20.0 * std::log10(amplitude);
}

inline double fromDb(double db)
{
    return std::pow(10.0, db / 20.0);
}

}  // namespace qwtest::signals
