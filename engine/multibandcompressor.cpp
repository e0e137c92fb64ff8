/*
 * Splits each chunk of at most 256 frames into low, mid and high bands with Linkwitz-Riley
 * crossovers, runs each band through its own Compressor, and sums the bands with the makeup gain
 * back into the caller's buffer. Filtering runs two channels at once in vector lanes, and the
 * filter state is kept per channel pair across calls. prepare must come before process, because it
 * sizes the band buffers and states for the channel count and designs the crossovers.
 */
#include "engine/multibandcompressor.h"

#include "engine/decibels.h"
#include "engine/perframe.h"

#include <algorithm>
#include <cmath>

namespace kestrelux {

namespace {

constexpr double kLowestCrossoverHz = 60.0;
constexpr double kHighestCrossoverHz = 12000.0;
constexpr float kBandKneeDb = 6.0f;
constexpr size_t kChunkFrames = 256;  // frames split into bands at a time

}  // namespace

void MultibandCompressor::prepare(double sampleRate, int channels)
{
    m_sampleRate = sampleRate;
    m_channels = std::max(1, channels);
    const auto count = static_cast<size_t>(m_channels);
    // (count + 1) / 2 pairs: 3 channels give 2 pairs, the second with an idle lane.
    m_states.assign((count + 1) / 2, PairStates{});
    for (std::vector<float>* band : {&m_lowBand, &m_midBand, &m_highBand})
        band->assign(kChunkFrames * count, 0.0f);
    for (Compressor* band : {&m_low, &m_mid, &m_high})
        band->prepare(m_sampleRate, m_channels);
    designCrossovers();
    configureBands();
}

void MultibandCompressor::configure(const MultibandSettings& settings)
{
    const bool crossoversMoved =
        settings.lowMidHz != m_settings.lowMidHz || settings.midHighHz != m_settings.midHighHz;
    m_settings = settings;
    // The negated comparison also maps NaN to 1.
    if (!(m_settings.ratio >= 1.0f)) m_settings.ratio = 1.0f;
    if (crossoversMoved) designCrossovers();
    configureBands();
}

void MultibandCompressor::designCrossovers()
{
    // Example at 48000 Hz: 0.8 of 24000 is 19200, so the 12000 cap applies; lo is clamped to [60,
    // 6000] and hi to [2 lo, 12000], which leaves 200 and 3000 Hz as they are. At low rates the
    // max calls keep each upper bound at least as large as its lower bound.
    const double limit =
        std::min(static_cast<double>(static_cast<float>(m_sampleRate * 0.5)) * 0.8, kHighestCrossoverHz);
    const double lo = std::clamp(static_cast<double>(m_settings.lowMidHz), kLowestCrossoverHz,
                                 std::max(kLowestCrossoverHz, limit * 0.5));
    const double hi =
        std::clamp(static_cast<double>(m_settings.midHighHz), 2.0 * lo, std::max(limit, 2.0 * lo));
    m_lowCrossoverHz = lo;
    m_highCrossoverHz = hi;
    // Each fourth-order filter is two identical second-order sections, hence the pair i = 0 and 1.
    for (size_t i = 0; i < 2; ++i) {
        m_designs[0 + i].designLowPass(m_sampleRate, lo);
        m_designs[2 + i].designHighPass(m_sampleRate, lo);
        m_designs[4 + i].designLowPass(m_sampleRate, hi);
        m_designs[6 + i].designHighPass(m_sampleRate, hi);
        m_designs[8 + i].designLowPass(m_sampleRate, hi);
        m_designs[10 + i].designHighPass(m_sampleRate, hi);
    }
    for (size_t i = 0; i < kSections; ++i) {
        const Biquad& d = m_designs[i];
        // Each coefficient is copied into both lanes, since every channel uses the same design.
        m_coefficients[i] = {Lanes{d.b0, d.b0}, Lanes{d.b1, d.b1}, Lanes{d.b2, d.b2}, Lanes{d.a1, d.a1},
                             Lanes{d.a2, d.a2}};
    }
}

void MultibandCompressor::configureBands()
{
    const float ratio = m_settings.ratio;
    // Each band gets its own threshold and the shared ratio and knee; the remaining figures differ
    // per band.
    m_low.configure({m_settings.thresholdLowDb, ratio, kBandKneeDb, 30.0f, 300.0f, 0.0f});
    m_mid.configure({m_settings.thresholdMidDb, ratio, kBandKneeDb, 15.0f, 200.0f, 0.0f});
    m_high.configure({m_settings.thresholdHighDb, ratio, kBandKneeDb, 5.0f, 100.0f, 0.0f});
}

void MultibandCompressor::splitBands(const float* samples, size_t frames)
{
    using FloatLanes = float __attribute__((vector_size(8)));
    const auto channels = static_cast<size_t>(m_channels);
    const auto& k = m_coefficients;
    // What Biquad::step does, on both lanes, with the output rounded to float as there.
    const auto step = [&k](size_t i, LaneState& s, Lanes x) {
        const Lanes y = k[i].b0 * x + s.z1;
        s.z1 = k[i].b1 * x - k[i].a1 * y + s.z2;
        s.z2 = k[i].b2 * x - k[i].a2 * y;
        // The state stays in double, while y is rounded to float and widened back, matching the
        // float output of the per-channel filter.
        return __builtin_convertvector(__builtin_convertvector(y, FloatLanes), Lanes);
    };
    for (size_t pair = 0; pair < m_states.size(); ++pair) {
        const size_t left = 2 * pair;
        const bool hasRight = left + 1 < channels;
        PairStates s = m_states[pair];  // a local copy the compiler may keep in registers
        for (size_t f = 0; f < frames; ++f) {
            const size_t i = f * channels + left;
            // An odd last channel feeds 0 into the second lane, whose outputs are then dropped.
            const Lanes x = {samples[i], hasRight ? samples[i + 1] : 0.0f};
            const Lanes low = step(1, s[1], step(0, s[0], x));
            const Lanes rest = step(3, s[3], step(2, s[2], x));
            // both halves are floats, so their double sum rounds to the float sum
            const Lanes lowBand = step(9, s[9], step(8, s[8], low)) + step(11, s[11], step(10, s[10], low));
            const Lanes midBand = step(5, s[5], step(4, s[4], rest));
            const Lanes highBand = step(7, s[7], step(6, s[6], rest));
            m_lowBand[i] = static_cast<float>(lowBand[0]);
            m_midBand[i] = static_cast<float>(midBand[0]);
            m_highBand[i] = static_cast<float>(highBand[0]);
            if (hasRight) {
                m_lowBand[i + 1] = static_cast<float>(lowBand[1]);
                m_midBand[i + 1] = static_cast<float>(midBand[1]);
                m_highBand[i + 1] = static_cast<float>(highBand[1]);
            }
        }
        // Keeps the recursions out of denormals once the input has gone quiet; what this drops is far
        // below float resolution.
        for (LaneState& state : s) {
            for (int lane = 0; lane < 2; ++lane) {
                // Runs once per chunk, after its last frame.
                if (std::fabs(state.z1[lane]) < 1e-20) state.z1[lane] = 0.0;
                if (std::fabs(state.z2[lane]) < 1e-20) state.z2[lane] = 0.0;
            }
        }
        m_states[pair] = s;
    }
}

void MultibandCompressor::process(float* samples, size_t frames)
{
    const auto channels = static_cast<size_t>(m_channels);
    // Example: a makeup of 3 dB gives a factor of about 1.41.
    const float makeup = static_cast<float>(decibels::toGain(static_cast<double>(m_settings.makeupDb)));
    // These arrays are overwritten in place at each stage: band level per frame, then wanted
    // reduction, then followed envelope, then gain.
    std::array<float, kChunkFrames> lowGains;
    std::array<float, kChunkFrames> midGains;
    std::array<float, kChunkFrames> highGains;
    for (size_t done = 0; done < frames; done += kChunkFrames) {
        // The last chunk can be shorter: 600 frames run as 256, 256 and 88.
        const size_t n = std::min(kChunkFrames, frames - done);
        float* chunk = samples + done * channels;
        // splitBands fills only the first n frames of each band buffer, and the steps below read
        // only those.
        splitBands(chunk, n);
        perframe::peaks(m_lowBand.data(), n, channels, lowGains.data());
        perframe::peaks(m_midBand.data(), n, channels, midGains.data());
        perframe::peaks(m_highBand.data(), n, channels, highGains.data());
        m_low.wantedReductions(lowGains.data(), lowGains.data(), n);
        m_mid.wantedReductions(midGains.data(), midGains.data(), n);
        m_high.wantedReductions(highGains.data(), highGains.data(), n);
        for (size_t f = 0; f < n; ++f) {  // three independent envelopes: their recursions overlap
            lowGains[f] = m_low.follow(lowGains[f]);
            midGains[f] = m_mid.follow(midGains[f]);
            highGains[f] = m_high.follow(highGains[f]);
        }
        m_low.gains(lowGains.data(), lowGains.data(), n);
        m_mid.gains(midGains.data(), midGains.data(), n);
        m_high.gains(highGains.data(), highGains.data(), n);
        for (size_t f = 0; f < n; ++f) {
            for (size_t c = 0; c < channels; ++c) {
                const size_t i = f * channels + c;
                chunk[i] =
                    (m_lowBand[i] * lowGains[f] + m_midBand[i] * midGains[f] + m_highBand[i] * highGains[f]) *
                    makeup;
            }
        }
    }
}

float MultibandCompressor::reduction() const
{
    // The 0 in the list keeps the result from going negative.
    return std::max({0.0f, m_low.envelopeDb(), m_mid.envelopeDb(), m_high.envelopeDb()});
}

void MultibandCompressor::reset()
{
    // The band buffers are not cleared, because splitBands rewrites them before each use.
    std::fill(m_states.begin(), m_states.end(), PairStates{});
    for (Compressor* band : {&m_low, &m_mid, &m_high})
        band->reset();
}

}  // namespace kestrelux
