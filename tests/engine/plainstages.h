/*
 * Reference versions of the compressor, leveler and three-band compressor, written out per sample
 * in float and double. Alongside them are a deterministic music-like test signal and a block-size
 * pattern for feeding optimised stages in irregular pieces. Each struct keeps its running state
 * (envelope, levels, gain) in public fields between process calls, so tests can read it after a
 * run and compare it with a reported reduction or gain. Samples are interleaved frame by frame.
 */
#pragma once

#include "engine/biquad.h"
#include "testsignals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

// The gain stages computed the plain way, straight from their formulas, sample by sample: what the
// optimised stages must match within float rounding.
namespace qwtest::plain {

// Music-like sound: a bass line, a melody, hiss and drums, with loud and quiet passages and a pause
// (a cycle of 1.6 s), channels different.
inline std::vector<float> programme(double seconds, int channels, double rate = signals::kRate)
{
    const size_t frames = signals::framesFor(seconds, rate);
    std::vector<float> out(frames * static_cast<size_t>(channels));
    // The fixed seed makes every call yield the same samples, so two copies can be compared
    // exactly.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> hiss(-1.0, 1.0);
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    for (size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        const double beat = std::fmod(t, 0.25);
        const double section = std::fmod(t, 1.6);
        // Level for the position in the 1.6 s cycle: 1.5 for the first 0.5 s, 0.2 until 1.1 s,
        // silence until 1.3 s (the pause), then 0.7.
        const double level = section < 0.5 ? 1.5 : (section < 1.1 ? 0.2 : (section < 1.3 ? 0.0 : 0.7));
        // The bass is 55 Hz for the first 0.8 s of the whole signal and 82.4 Hz after that,
        // because t is not wrapped to the cycle.
        const double bass = 0.5 * std::sin(kTwoPi * (t < 0.8 ? 55.0 : 82.4) * t);
        const double melody = 0.3 * std::sin(kTwoPi * 660.0 * t + 2.0 * std::sin(kTwoPi * 3.0 * t));
        // A noise burst on every 0.25 s beat, decaying by exp(-60 × time since the beat). The
        // generator is drawn twice per frame, and both draws are shared by all channels.
        const double drum = 0.8 * std::exp(-beat * 60.0) * hiss(random);
        const double air = 0.15 * std::sin(kTwoPi * 7000.0 * t) + 0.05 * hiss(random);
        for (int c = 0; c < channels; ++c) {
            // pan is 1.0, 0.7 and 0.4 for channels 0, 1 and 2. Later channels get less bass and
            // air and more melody (weight 1.3 - pan), so the channels differ.
            const double pan = 1.0 - 0.3 * c;
            out[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<float>(level * (pan * bass + (1.3 - pan) * melody + drum + pan * air));
        }
    }
    return out;
}

// The fields come in the order thresholdDb, ratio, kneeDb, attackMs, releaseMs, makeupDb.
// envelopeDb holds the smoothed gain reduction in dB across calls.
struct Compressor {
    float thresholdDb, ratio, kneeDb, attackMs, releaseMs, makeupDb;
    double rate = signals::kRate;
    float envelopeDb = 0.0f;

    void process(float* s, size_t frames, size_t channels)
    {
        // One-pole smoothing factors: the share of the old envelope kept each sample for the given
        // time constant.
        const auto attack = static_cast<float>(std::exp(-1.0 / (attackMs * 0.001 * rate)));
        const auto release = static_cast<float>(std::exp(-1.0 / (releaseMs * 0.001 * rate)));
        for (size_t f = 0; f < frames; ++f) {
            float peak = 0.0f;
            // Detection is linked: the loudest channel of the frame sets one gain for all
            // channels.
            for (size_t c = 0; c < channels; ++c)
                peak = std::max(peak, std::fabs(s[f * channels + c]));
            // Near-silent frames read as -180 dB instead of taking the log of zero.
            const float x = peak > 1e-9f ? 20.0f * std::log10(peak) : -180.0f;
            const float d = x - thresholdDb;
            float y = 0.0f;
            // Soft-knee gain curve. Example with threshold -20, ratio 4 and knee 6: x = -8 gives d
            // = 12, above the knee, so y = -20 + 12/4 = -17 and 9 dB of reduction is wanted. x =
            // -20 lies in the knee, giving y = -20 + (-0.75) × 9 / 12 = -20.5625, so 0.5625 dB is
            // wanted.
            if (kneeDb > 0.0f && 2.0f * std::fabs(d) <= kneeDb)
                y = x + (1.0f / ratio - 1.0f) * (d + kneeDb / 2.0f) * (d + kneeDb / 2.0f) / (2.0f * kneeDb);
            else if (2.0f * d < kneeDb)
                y = x;
            else
                y = thresholdDb + d / ratio;
            const float wanted = x - y;
            // Attack applies when more reduction is wanted than the envelope holds, release
            // otherwise.
            const float c = wanted > envelopeDb ? attack : release;
            envelopeDb = (1.0f - c) * wanted + c * envelopeDb;
            // Makeup minus the smoothed reduction, turned into a linear factor.
            const auto gain = static_cast<float>(std::pow(10.0, (makeupDb - envelopeDb) / 20.0));
            for (size_t c = 0; c < channels; ++c)
                s[f * channels + c] *= gain;
        }
    }
};

// slow and fast are running mean squares, and gainDb is the applied gain; all three persist across
// calls.
struct Leveler {
    float targetDb, maxGainDb, maxCutDb, gateDb, riseSeconds, fallSeconds, windowMs;
    double rate = signals::kRate;
    double slow = 0.0;
    double fast = 0.0;
    float gainDb = 0.0f;

    void process(float* s, size_t frames, size_t channels)
    {
        // One-pole step size for a time constant, never shorter than 1 ms.
        const auto coefficient = [this](double seconds) {
            return 1.0 - std::exp(-1.0 / (std::max(0.001, seconds) * rate));
        };
        const double window = coefficient(windowMs * 0.001);
        // fast follows the level over a fixed 20 ms, slow over windowMs.
        const double fastWindow = coefficient(0.02);
        const double rise = coefficient(riseSeconds);
        const double fall = coefficient(fallSeconds);
        for (size_t f = 0; f < frames; ++f) {
            double sum = 0.0;
            for (size_t c = 0; c < channels; ++c)
                sum += static_cast<double>(s[f * channels + c]) * s[f * channels + c];
            // Mean square averaged over channels; levels under 1e-12 read as -120 dB.
            const double m = sum / static_cast<double>(channels);
            slow += (m - slow) * window;
            fast += (m - fast) * fastWindow;
            const double slowDb = 10.0 * std::log10(std::max(1e-12, slow));
            const double fastDb = 10.0 * std::log10(std::max(1e-12, fast));
            // The gain moves only while the short-term level is above the gate and no more than 10
            // dB below the long-term level. In quiet passages and sudden drops it holds.
            if (fastDb > gateDb && fastDb > slowDb - 10.0) {
                // The gain needed to bring the long-term level to the target, limited to maxGainDb
                // up and maxCutDb down. For example, slow at -30 dB, target -18 and maxGain 10
                // give 10 dB.
                const double wanted = std::clamp(targetDb - slowDb, -static_cast<double>(maxCutDb),
                                                 static_cast<double>(maxGainDb));
                // Steps toward the wanted gain with the rise coefficient when raising it and the
                // fall coefficient when lowering it.
                gainDb = static_cast<float>(gainDb + (wanted - gainDb) * (wanted > gainDb ? rise : fall));
            }
            const auto gain = static_cast<float>(std::pow(10.0, gainDb / 20.0));
            for (size_t c = 0; c < channels; ++c)
                s[f * channels + c] *= gain;
        }
    }
};

// Crossovers given already clamped.
struct Multiband {
    // Each band compressor uses a 6 dB knee and no makeup of its own, with its own attack and
    // release: low 30/300 ms, mid 15/200, high 5/100. Makeup applies only to the sum.
    Multiband(double lowHz, double highHz, float lowDb, float midDb, float highDb, float ratio, float makeup,
              size_t channels)
        : low{lowDb, ratio, 6, 30, 300, 0}, mid{midDb, ratio, 6, 15, 200, 0}, high{highDb, ratio, 6,
                                                                                   5,      100,   0},
          makeupDb(makeup), sections(channels)
    {
        // Every channel gets its own twelve biquads, designed at signals::kRate, with each filter
        // type used as a cascaded pair.
        for (std::array<kestrelux::Biquad, 12>& set : sections) {
            for (size_t i = 0; i < 2; ++i) {
                set[0 + i].designLowPass(signals::kRate, lowHz);
                set[2 + i].designHighPass(signals::kRate, lowHz);
                set[4 + i].designLowPass(signals::kRate, highHz);
                set[6 + i].designHighPass(signals::kRate, highHz);
                set[8 + i].designLowPass(signals::kRate, highHz);
                set[10 + i].designHighPass(signals::kRate, highHz);
            }
        }
    }

    void process(float* s, size_t frames)
    {
        const size_t channels = sections.size();
        std::vector<float> lows(frames * channels), mids(lows.size()), highs(lows.size());
        for (size_t c = 0; c < channels; ++c) {
            std::array<kestrelux::Biquad, 12>& q = sections[c];
            // Runs channel by channel over all frames, so each channel's filter states are
            // independent.
            for (size_t f = 0; f < frames; ++f) {
                const size_t i = f * channels + c;
                // Two low-passes at the low crossover give the low band, and two high-passes give
                // the rest, which splits at the high crossover into mid and high. The low band
                // also runs through a low-pass pair and a high-pass pair at the high crossover,
                // summed. It thus passes the same split as mid and high before the bands are added
                // back.
                const float lo = q[1].tick(q[0].tick(s[i]));
                const float rest = q[3].tick(q[2].tick(s[i]));
                lows[i] = q[9].tick(q[8].tick(lo)) + q[11].tick(q[10].tick(lo));
                mids[i] = q[5].tick(q[4].tick(rest));
                highs[i] = q[7].tick(q[6].tick(rest));
            }
        }
        // Each band is compressed over the whole block before the bands are summed, with detection
        // linked across channels inside the band.
        low.process(lows.data(), frames, channels);
        mid.process(mids.data(), frames, channels);
        high.process(highs.data(), frames, channels);
        const auto makeup = static_cast<float>(std::pow(10.0, makeupDb / 20.0));
        for (size_t i = 0; i < lows.size(); ++i)
            s[i] = (lows[i] + mids[i] + highs[i]) * makeup;
    }

    Compressor low, mid, high;
    float makeupDb;
    // The size of sections is the channel count.
    std::vector<std::array<kestrelux::Biquad, 12>> sections;
};

// Block sizes that cross every internal chunk boundary, and odd ones.
inline std::vector<size_t> unevenBlocks(size_t frames)
{
    std::vector<size_t> sizes;
    constexpr size_t kPattern[] = {1152, 1, 255, 256, 257, 4096, 37, 700};
    // Cycles through the pattern and cuts the last block to what remains; zero frames give no
    // blocks.
    for (size_t done = 0, i = 0; done < frames; ++i) {
        const size_t n = std::min(kPattern[i % std::size(kPattern)], frames - done);
        sizes.push_back(n);
        done += n;
    }
    return sizes;
}

}  // namespace qwtest::plain
