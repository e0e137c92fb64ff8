/*
 * Tests MultibandCompressor. A band may be reduced only when its own tone exceeds its threshold,
 * and makeup gain scales the recombined sum while the bands add back flat. Crossover frequencies
 * are clamped to limits that depend on the sample rate. The output must match the sample-by-sample
 * reference in plainstages.h for several settings and channel counts. Settings are given in this
 * order: low/mid crossover, mid/high crossover, the three band thresholds, ratio and makeup.
 */
#include "engine/multibandcompressor.h"
#include "plainstages.h"
#include "testsignals.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using namespace qwtest::signals;

constexpr double kLowHz = 50;  // two octaves from each crossover: little leaks into the next band
constexpr double kMidHz = 800;
constexpr double kHighHz = 12000;

TEST(MultibandCompressor, CompressesOnlyTheBandOverItsThreshold)
{
    struct Case {
        const char* name;
        double lowDb, midDb, highDb;  // peak level of each tone
        float lowThresholdDb, midThresholdDb, highThresholdDb;
        bool lowReduced, midReduced, highReduced;
    };
    // Bands not under test get a 0 dB threshold that their -20 dB tone never reaches. The band
    // under test has its tone 20 dB over a -30 dB threshold, which at ratio 4 asks for far more
    // than the 6 dB the check requires.
    const Case cases[] = {
        {"low band over", -10, -20, -20, -30, 0, 0, true, false, false},
        {"mid band over", -20, -10, -20, 0, -30, 0, false, true, false},
        {"high band over", -20, -20, -10, 0, 0, -30, false, false, true},
        {"none over", -20, -20, -20, -6, -6, -6, false, false, false},
    };
    for (const Case& c : cases) {
        MultibandCompressor multiband;
        multiband.prepare(kRate, 2);
        multiband.configure({200, 3000, c.lowThresholdDb, c.midThresholdDb, c.highThresholdDb, 4, 0});
        const size_t frames = framesFor(1.0);
        std::vector<float> s = sine(kLowHz, fromDb(c.lowDb), frames);
        add(s, sine(kMidHz, fromDb(c.midDb), frames));
        add(s, sine(kHighHz, fromDb(c.highDb), frames));
        multiband.process(s.data(), frames);

        // Only the last half second is measured, after the attack has settled.
        const size_t tail = framesFor(0.5);
        const std::pair<double, double> tones[] = {{kLowHz, c.lowDb}, {kMidHz, c.midDb}, {kHighHz, c.highDb}};
        const bool reduced[] = {c.lowReduced, c.midReduced, c.highReduced};
        for (size_t t = 0; t < 3; ++t) {
            // Change in dB of each tone against the level it was fed at. A reduced band must drop
            // by more than 6 dB. An untouched band must stay within 0.1 dB, which also shows that
            // little of a loud neighbour leaks into it.
            const double changeDb =
                toDb(toneAmplitude(s, 2, tones[t].first, frames - tail, tail)) - tones[t].second;
            if (reduced[t])
                EXPECT_LT(changeDb, -6.0) << c.name << ", " << tones[t].first << " Hz";
            else
                EXPECT_NEAR(changeDb, 0.0, 0.1) << c.name << ", " << tones[t].first << " Hz";
        }
        // reduction() must be positive exactly when some band was meant to compress.
        EXPECT_EQ(multiband.reduction() > 0.0f, c.lowReduced || c.midReduced || c.highReduced) << c.name;
    }
}

TEST(MultibandCompressor, MakeupAppliesToTheSumAndBandsRecombineFlat)
{
    // With every threshold at 0 dB a tone of 0.25 (about -12 dB) is never compressed, so the
    // output level must equal the makeup gain alone. This must hold also at 200 Hz and 3000 Hz,
    // right on the crossovers where the split bands overlap.
    for (const float makeupDb : {0.0f, 3.0f, -2.0f}) {
        MultibandCompressor multiband;
        multiband.prepare(kRate, 1);
        multiband.configure({200, 3000, 0, 0, 0, 3, makeupDb});
        for (const double hz : {50.0, 200.0, 1000.0, 3000.0, 10000.0}) {
            // reset() clears filter and envelope state, so each frequency starts fresh under the
            // same settings.
            multiband.reset();
            std::vector<float> s = sine(hz, 0.25, framesFor(0.5), 1);
            multiband.process(s.data(), s.size());
            const size_t tail = framesFor(0.2);
            EXPECT_NEAR(toDb(toneAmplitude(s, 1, hz, s.size() - tail, tail) / 0.25), makeupDb, 0.05) << hz;
        }
    }
}

TEST(MultibandCompressor, CrossoversStayWithinWhatTheRateAllows)
{
    struct Case {
        double rate;
        float lowMidHz, midHighHz;
        double expectedLow, expectedHigh;
    };
    // Worked values the clamping must give. A low crossover of 10 Hz rises to 60. The high one is
    // raised to twice the low (700 becomes 1000 for 500). It is capped at 12000 Hz at 48 kHz and
    // at 0.4 of the rate below that (8820 at 22050, 3200 at 8000). A low crossover above half the
    // capped high one is lowered to that half (9000 to 6000, 2000 to 1600).
    const Case cases[] = {
        {48000, 200, 3000, 200, 3000},   {48000, 10, 3000, 60, 3000},      {48000, 500, 700, 500, 1000},
        {48000, 200, 20000, 200, 12000}, {48000, 9000, 9500, 6000, 12000}, {22050, 200, 10000, 200, 8820},
        {8000, 2000, 3000, 1600, 3200},
    };
    for (const Case& c : cases) {
        MultibandCompressor multiband;
        multiband.prepare(c.rate, 2);
        multiband.configure({c.lowMidHz, c.midHighHz, -24, -24, -26, 3, 3});
        EXPECT_NEAR(multiband.lowCrossoverHz(), c.expectedLow, 1e-9) << c.rate << " " << c.lowMidHz;
        EXPECT_NEAR(multiband.highCrossoverHz(), c.expectedHigh, 1e-9) << c.rate << " " << c.midHighHz;
    }
}

TEST(MultibandCompressor, MatchesPlainComputationOnMusic)
{
    struct Case {
        int channels;
        MultibandSettings settings;
    };
    const Case cases[] = {
        {2, {200, 3000, -24, -24, -26, 3, 3}},
        {2, {120, 5000, -30, -12, -40, 6, -2}},
        {1, {300, 2000, -20, -20, -20, 2, 0}},
        {3, {200, 3000, -24, -24, -26, 3, 3}},
    };
    for (const Case& c : cases) {
        const auto channels = static_cast<size_t>(c.channels);
        const MultibandSettings& k = c.settings;
        // The reference processes its own copy of the same programme in one call, while the tested
        // compressor gets uneven blocks, so block boundaries must not change the result.
        std::vector<float> s = qwtest::plain::programme(1.6, c.channels);
        std::vector<float> expected = s;
        qwtest::plain::Multiband plain(k.lowMidHz, k.midHighHz, k.thresholdLowDb, k.thresholdMidDb,
                                       k.thresholdHighDb, k.ratio, k.makeupDb, channels);
        plain.process(expected.data(), expected.size() / channels);

        MultibandCompressor multiband;
        multiband.prepare(kRate, c.channels);
        multiband.configure(k);
        float* at = s.data();
        for (const size_t n : qwtest::plain::unevenBlocks(s.size() / channels)) {
            multiband.process(at, n);
            at += n * channels;
        }
        // The tolerance is 1e-6 relative to the sample's size, or absolute for samples smaller
        // than 1.
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_NEAR(s[i], expected[i], 1e-6 * std::max(1.0f, std::fabs(expected[i])))
                << "sample " << i << ", crossovers " << k.lowMidHz << "/" << k.midHighHz << ", channels "
                << c.channels;
        // The reported reduction must equal the largest band envelope, or 0 when none is positive.
        const float plainReduction =
            std::max({0.0f, plain.low.envelopeDb, plain.mid.envelopeDb, plain.high.envelopeDb});
        EXPECT_NEAR(multiband.reduction(), plainReduction, 1e-5);
    }
}

}  // namespace
}  // namespace kestrelux
