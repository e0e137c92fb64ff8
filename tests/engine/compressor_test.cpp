/*
 * Tests the compressor's static curve, its attack and release timing, its state handling, and its
 * agreement with a plain reference on music. Steady 100 Hz square waves keep a constant peak, so
 * the gain settles on the static curve, and envelopeDb reads the current gain reduction. Settings
 * are given as threshold, ratio, knee, attack, release, makeup, the same order the reference is
 * built with.
 */
#include "engine/compressor.h"
#include "plainstages.h"
#include "testsignals.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using namespace qwtest::signals;

// Returns a compressor prepared at kRate for two channels before configure, so the settings apply
// to a known rate.
Compressor prepared(const CompressorSettings& settings)
{
    Compressor compressor;
    compressor.prepare(kRate, 2);
    compressor.configure(settings);
    return compressor;
}

TEST(Compressor, StaticCurveOnSteadyPeaks)
{
    struct Case {
        double levelDb;
        CompressorSettings settings;
        double reductionDb;
    };
    const CompressorSettings soft{-20, 4, 6, 10, 200, 0};
    const CompressorSettings hard{-20, 4, 0, 10, 200, 0};
    const CompressorSettings expander{-20, 0.5, 6, 10, 200, 0};  // ratio below 1 counts as 1
    const CompressorSettings negativeKnee{-20, 4, -6, 10, 200, 0};
    const CompressorSettings makeup{-20, 2, 6, 10, 200, 4};
    // Worked example for threshold -20, ratio 4, knee 6: at -18, d = 2 gives 0.75 * 25 / 12 =
    // 1.5625 dB; at -10, 10 * 0.75 = 7.5 dB. A negative knee behaves like a hard one.
    const Case cases[] = {
        {-30, soft, 0},      {-23, soft, 0},       // below and at the start of the knee
        {-20, soft, 0.5625}, {-18, soft, 1.5625},  // inside: (1 - 1/R)(d + W/2)^2 / 2W
        {-17, soft, 2.25},   {-10, soft, 7.5},     // above: d (1 - 1/R)
        {-21, hard, 0},      {-19, hard, 0.75},   {-10, expander, 0}, {-19, negativeKnee, 0.75},
        {-10, makeup, 5},
    };
    for (const Case& c : cases) {
        Compressor compressor = prepared(c.settings);
        // One second lets the envelope settle; process takes frames per channel, hence size / 2.
        std::vector<float> s = square(100, fromDb(c.levelDb), framesFor(1.0));
        compressor.process(s.data(), s.size() / 2);
        EXPECT_NEAR(compressor.envelopeDb(), c.reductionDb, 0.001) << c.levelDb;
        // The last sample's magnitude is the settled output peak: input level minus reduction plus
        // makeup, e.g. -10 - 5 + 4 = -11 dB.
        const double outDb = toDb(std::fabs(s.back()));
        EXPECT_NEAR(outDb, c.levelDb - c.reductionDb + c.settings.makeupDb, 0.001) << c.levelDb;
    }
}

TEST(Compressor, AttackAndReleaseTimes)
{
    struct Case {
        float attackMs;
        float releaseMs;
        size_t loudFrames;   // at -10 dB, wanting 7.5 dB of reduction
        size_t quietFrames;  // then silence
        double expectedFraction;
    };
    // The cases take 48 frames per millisecond; with a 0 ms attack floored to 0.1 ms, one frame is
    // 1/4.8 of a time constant.
    const Case cases[] = {
        {10, 200, 480, 0, 1.0 - std::exp(-1.0)},     // one attack time
        {0, 200, 1, 0, 1.0 - std::exp(-1.0 / 4.8)},  // 0 ms counts as 0.1 ms, not as instant
        {0, 200, 96, 0, 1.0},                        // 20 time constants of 0.1 ms
        {10, 200, 48000, 9600, std::exp(-1.0)},      // one release time
        {10, 50, 48000, 4800, std::exp(-2.0)},       // two release times
    };
    for (const Case& c : cases) {
        Compressor compressor = prepared({-20, 4, 6, c.attackMs, c.releaseMs, 0});
        // The loud part builds the reduction; the zeroed frames, two floats each, then measure the
        // release from the settled 7.5 dB.
        std::vector<float> s =
            concat(square(100, fromDb(-10), c.loudFrames), std::vector<float>(c.quietFrames * 2));
        compressor.process(s.data(), s.size() / 2);
        EXPECT_NEAR(compressor.envelopeDb() / 7.5, c.expectedFraction, 0.002)
            << c.attackMs << " " << c.releaseMs;
    }
}

TEST(Compressor, ConfigureKeepsEnvelopeResetClearsIt)
{
    Compressor compressor = prepared({-20, 4, 6, 10, 200, 0});
    std::vector<float> s = square(100, fromDb(-10), framesFor(0.5));
    compressor.process(s.data(), s.size() / 2);
    const float before = compressor.envelopeDb();
    ASSERT_NEAR(before, 7.5, 0.001);
    // Changing the attack time while running must not reset the current gain reduction.
    compressor.configure({-20, 4, 6, 30, 200, 0});
    EXPECT_EQ(compressor.envelopeDb(), before);
    compressor.reset();
    EXPECT_EQ(compressor.envelopeDb(), 0.0f);
}

TEST(Compressor, MatchesPlainComputationOnMusic)
{
    struct Case {
        int channels;
        CompressorSettings settings;
    };
    // Covers mono and three channels, negative makeup, a hard knee and the 0.1 ms floor on attack
    // and release.
    const Case cases[] = {
        {2, {-18, 3, 6, 10, 200, 0}}, {2, {-30, 8, 12, 1, 50, 6}},  {2, {-10, 2, 0, 0.1f, 0.1f, -3}},
        {1, {-24, 4, 6, 5, 100, 2}},  {3, {-20, 3, 6, 10, 200, 1}},
    };
    for (const Case& c : cases) {
        const auto channels = static_cast<size_t>(c.channels);
        std::vector<float> s = qwtest::plain::programme(1.6, c.channels);
        std::vector<float> expected = s;
        const CompressorSettings& k = c.settings;
        // The reference gets the same settings with the 0.1 ms floor applied by hand, matching the
        // clamp the timing cases show.
        qwtest::plain::Compressor plain{
            k.thresholdDb, k.ratio, k.kneeDb, std::max(0.1f, k.attackMs), std::max(0.1f, k.releaseMs),
            k.makeupDb};
        plain.process(expected.data(), expected.size() / channels, channels);

        Compressor compressor;
        compressor.prepare(kRate, c.channels);
        compressor.configure(k);
        float* at = s.data();
        // Uneven block sizes check that state carries across process calls; the pointer advances
        // by frames times channels.
        for (const size_t n : qwtest::plain::unevenBlocks(s.size() / channels)) {
            compressor.process(at, n);
            at += n * channels;
        }
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_NEAR(s[i], expected[i], 1e-6 * std::max(1.0f, std::fabs(expected[i])))
                << "sample " << i << ", threshold " << k.thresholdDb << ", channels " << c.channels;
        EXPECT_NEAR(compressor.envelopeDb(), plain.envelopeDb, 1e-5);
    }
}

}  // namespace
}  // namespace kestrelux
