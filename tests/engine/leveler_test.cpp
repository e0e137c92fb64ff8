/*
 * Tests the slow gain leveler on interleaved float audio. Gain must rise with its rise time toward
 * the target and freeze during silence below the gate. It settles within the maximum gain and cut,
 * and configure, reset and prepare clamp or clear it. It must also match the reference computation
 * sample for sample, whatever the block sizes.
 */
#include "engine/leveler.h"
#include "plainstages.h"
#include "testsignals.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using namespace qwtest::signals;

constexpr size_t kBlock = 1152;

// A sine whose mean square over the channels sits at the given level.
std::vector<float> toneAtRms(double rmsDb, double seconds)
{
    // A sine's RMS is its peak divided by √2, so the peak is the wanted RMS times √2.
    return sine(1000, fromDb(rmsDb) * std::numbers::sqrt2, framesFor(seconds));
}

// Runs the signal through in blocks; returns the gain after each block.
std::vector<float> run(Leveler& leveler, std::vector<float>& s)
{
    std::vector<float> gains;
    // Assumes two channels. The last block may be shorter than kBlock, and one gain is recorded
    // after each block.
    for (size_t f = 0; f < s.size() / 2; f += kBlock) {
        leveler.process(s.data() + f * 2, std::min(kBlock, s.size() / 2 - f));
        gains.push_back(leveler.currentGainDb());
    }
    return gains;
}

Leveler prepared()
{
    Leveler leveler;
    leveler.prepare(kRate, 2);
    leveler.configure({});
    return leveler;
}

TEST(Leveler, RaisesQuietPassageAtRiseRateAndHoldsThroughPause)
{
    Leveler leveler = prepared();
    // -30 dB wants +12 dB: the gain heads for the 10 dB maximum with the 1.5 s rise time from the start
    std::vector<float> quiet = toneAtRms(-30, 3.0);
    const std::vector<float> gains = run(leveler, quiet);
    for (const double t : {0.5, 1.5, 3.0}) {
        // The block that ends at or just before t seconds. Its true end time is used below,
        // because t rarely falls on a block boundary.
        const size_t block = static_cast<size_t>(t * kRate / kBlock) - 1;
        const double at = static_cast<double>((block + 1) * kBlock) / kRate;
        // This is first-order rise toward 10 dB: at 1.5 s, one time constant, the gain is about
        // 6.3 dB.
        EXPECT_NEAR(gains[block], 10.0 * (1.0 - std::exp(-at / 1.5)), 0.05) << t << " s";
    }
    // the output is the input raised by that gain
    const size_t last = quiet.size() / 2 - 4800;
    // The gain is measured from the output over the last 4800 frames: the output amplitude divided
    // by the input amplitude, in dB.
    EXPECT_NEAR(toDb(toneAmplitude(quiet, 2, 1000, last, 4800) / (fromDb(-30) * std::numbers::sqrt2)),
                leveler.currentGainDb(), 0.05);

    // Interleaved silence, two samples per frame.
    std::vector<float> pause(framesFor(2.0) * 2, 0.0f);
    const std::vector<float> pauseGains = run(leveler, pause);
    // within the first 100 ms the fast level has fallen 10 dB below the slow one; from then on it holds
    const size_t settled = static_cast<size_t>(0.1 * kRate / kBlock);
    EXPECT_NEAR(pauseGains[settled], gains.back(), 0.05);
    // Exact equality, not near: once the gate holds, the gain must not drift at all.
    for (size_t b = settled; b < pauseGains.size(); ++b)
        ASSERT_EQ(pauseGains[b], pauseGains[settled]) << b;
}

TEST(Leveler, SettlesTowardTargetWithinLimits)
{
    struct Case {
        double inputRmsDb;
        LevelerSettings settings;
        double expectedGainDb;
    };
    const LevelerSettings standard;
    LevelerSettings wide;
    wide.maxGainDb = 20;
    wide.maxCutDb = 20;
    LevelerSettings negativeLimits;  // negative limits count as 0: the gain cannot move at all
    negativeLimits.maxGainDb = -3;
    negativeLimits.maxCutDb = -3;
    LevelerSettings target;
    target.targetDb = -14;
    // The standard cases put the target at -18 dB, so -24 in gives +6. The limits are ±10 dB by
    // default and ±20 in the wide case, which lets -3 reach -15. With -14 as the target, -20 in
    // gives +6.
    const Case cases[] = {
        {-30, standard, 10},     {-24, standard, 6},  {-18, standard, 0},
        {-12, standard, -6},     {-3, standard, -10}, {-60, standard, 0},  // below the gate: never moves
        {-3, wide, -15},         {-30, wide, 12},     {-30, negativeLimits, 0},
        {-6, negativeLimits, 0}, {-20, target, 6},
    };
    for (const Case& c : cases) {
        Leveler leveler;
        leveler.prepare(kRate, 2);
        leveler.configure(c.settings);
        // Ten seconds is long enough for the gain to settle within 0.05 dB.
        std::vector<float> s = toneAtRms(c.inputRmsDb, 10.0);
        run(leveler, s);
        EXPECT_NEAR(leveler.currentGainDb(), c.expectedGainDb, 0.05) << c.inputRmsDb << " dB in";
    }
}

TEST(Leveler, ConfigureClampsGainPrepareAndResetClearIt)
{
    Leveler leveler = prepared();
    std::vector<float> s = toneAtRms(-40, 10.0);
    run(leveler, s);
    ASSERT_NEAR(leveler.currentGainDb(), 10.0, 0.05);
    LevelerSettings narrow;
    narrow.maxGainDb = 4;
    leveler.configure(narrow);
    // Narrowing the limit clamps the current gain at once, without waiting for further audio.
    EXPECT_EQ(leveler.currentGainDb(), 4.0f);
    leveler.reset();
    EXPECT_EQ(leveler.currentGainDb(), 0.0f);
    run(leveler, s);
    // prepare clears the gain even with zero channels, after audio has raised it.
    leveler.prepare(44100, 0);
    EXPECT_EQ(leveler.currentGainDb(), 0.0f);
}

TEST(Leveler, MatchesPlainComputationOnMusic)
{
    struct Case {
        int channels;
        LevelerSettings settings;
    };
    const Case cases[] = {
        {2, {}},  // slow: barely moves within the signal
        {2, {-12, 15, 20, -40, 0.05f, 0.02f, 50}},
        {1, {-24, 6, 6, -30, 0.1f, 0.05f, 100}},
        {3, {-18, 10, 10, -50, 0.2f, 0.1f, 180}},
    };
    for (const Case& c : cases) {
        const auto channels = static_cast<size_t>(c.channels);
        const LevelerSettings& k = c.settings;
        std::vector<float> s = qwtest::plain::programme(1.6, c.channels);
        std::vector<float> expected = s;
        qwtest::plain::Leveler plain{k.targetDb,    k.maxGainDb,   k.maxCutDb, k.gateDb,
                                     k.riseSeconds, k.fallSeconds, k.windowMs};
        plain.process(expected.data(), expected.size() / channels, channels);

        Leveler leveler;
        leveler.prepare(kRate, c.channels);
        leveler.configure(k);
        float* at = s.data();
        // Uneven block sizes check that block boundaries do not change the output.
        for (const size_t n : qwtest::plain::unevenBlocks(s.size() / channels)) {
            leveler.process(at, n);
            at += n * channels;
        }
        // The tolerance is relative to the sample, but never tighter than 1e-6 absolute for
        // samples below 1.
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_NEAR(s[i], expected[i], 1e-6 * std::max(1.0f, std::fabs(expected[i])))
                << "sample " << i << ", target " << k.targetDb << ", channels " << c.channels;
        EXPECT_NEAR(leveler.currentGainDb(), plain.gainDb, 1e-5);
    }
}

}  // namespace
}  // namespace kestrelux
