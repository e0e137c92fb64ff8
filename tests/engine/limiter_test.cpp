/*
 * Tests the look-ahead peak limiter on interleaved audio. It checks the delay length, that output
 * never exceeds the ceiling, and the reported reduction. It also compares the limiter with a
 * direct windowed computation on bursty music, and checks that reset brings back silence with no
 * gain reduction left.
 */
#include "engine/limiter.h"
#include "testsignals.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using namespace qwtest::signals;

TEST(Limiter, SingleFullScaleSampleComesOutAtCeilingAfterLookahead)
{
    struct Case {
        float lookaheadMs;
        double rate;
        uint64_t expectedLength;
    };
    // The frame count is the look-ahead times the rate, rounded, with at least 1 frame. 5 ms at
    // 48000 gives 240; 0.032 ms gives 1.536, which becomes 2. Zero or negative look-ahead gives 1.
    const Case cases[] = {
        {5, 48000, 240},    {2.5, 48000, 120}, {5, 44100, 221},  // 220.5 rounds away from zero
        {0.03f, 48000, 1},                                       // 1.44 frames: no delay
        {0.032f, 48000, 2}, {0, 48000, 1},     {-5, 48000, 1},
    };
    const float ceilingDb = -1.0f;
    for (const Case& c : cases) {
        Limiter limiter;
        limiter.prepare(c.rate, 2);
        limiter.configure({ceilingDb, c.lookaheadMs, 100});
        ASSERT_EQ(limiter.lookaheadFrames(), c.expectedLength) << c.lookaheadMs;
        const size_t at = 1000;
        std::vector<float> s(2 * 2000, 0.0f);
        s[at * 2] = 1.0f;
        s[at * 2 + 1] = -1.0f;
        limiter.process(s.data(), 2000);
        // The delay is one frame less than the look-ahead length, so a length of 1 passes the
        // sample through in place.
        const size_t out = at + c.expectedLength - 1;
        EXPECT_NEAR(s[out * 2], fromDb(ceilingDb), 1e-6) << c.lookaheadMs;
        EXPECT_NEAR(s[out * 2 + 1], -fromDb(ceilingDb), 1e-6) << c.lookaheadMs;
        s[out * 2] = s[out * 2 + 1] = 0.0f;
        // Silence stays exactly zero, and the single peak must not spread to other frames.
        EXPECT_EQ(peak(s), 0.0) << c.lookaheadMs;
    }
}

TEST(Limiter, HoldsLoudSquareWaveAtCeiling)
{
    struct Case {
        double amplitudeDb;
        float ceilingDb;
    };
    const Case cases[] = {{6, -1}, {0, -1}, {12, -3}, {-3, -1}};
    for (const Case& c : cases) {
        Limiter limiter;
        limiter.prepare(kRate, 2);
        limiter.configure({c.ceilingDb, 5, 100});
        const size_t onset = 4800;
        std::vector<float> s =
            concat(std::vector<float>(onset * 2), square(1000, fromDb(c.amplitudeDb), 24000));
        limiter.process(s.data(), s.size() / 2);
        const double ceiling = fromDb(c.ceilingDb);
        // Amplitudes below the ceiling, such as -3 dB under -1, pass through unchanged.
        const double expectedPeak = std::min(fromDb(c.amplitudeDb), ceiling);
        // nothing comes out before the delay has passed, nothing ever passes the ceiling
        EXPECT_EQ(peak(s, 0, (onset + 239) * 2), 0.0) << c.amplitudeDb;
        EXPECT_GT(peak(s, 0, (onset + 240) * 2), 0.0) << c.amplitudeDb;
        EXPECT_LE(peak(s), ceiling * (1 + 1e-6)) << c.amplitudeDb;
        EXPECT_NEAR(std::fabs(s.back()), expectedPeak, 1e-5) << c.amplitudeDb;
        // For example, 6 dB into a -1 dB ceiling must report 7 dB of reduction; inputs under the
        // ceiling report 0.
        EXPECT_NEAR(limiter.reductionDb(), std::max(0.0, c.amplitudeDb - c.ceilingDb), 1e-3) << c.amplitudeDb;
    }
}

// The gain follows the smallest wanted gain over the look-ahead, releases with its time constant and is
// averaged over the look-ahead; here computed the plain way, a scan of the whole window per frame.
std::vector<float> plainLimiter(std::vector<float> s, double ceilingDb, size_t length, double releaseMs)
{
    const float ceiling = static_cast<float>(fromDb(ceilingDb));
    // One-pole release coefficient, with a time constant of releaseMs converted to frames.
    const float release = static_cast<float>(std::exp(-1.0 / (releaseMs * 0.001 * kRate)));
    std::vector<float> minimum(length, 1.0f);
    std::vector<float> averaging(length, 1.0f);
    std::vector<float> delay(2 * (length - 1), 0.0f);
    double sum = static_cast<double>(length);
    float smoothed = 1.0f;
    for (size_t f = 0, pos = 0, delayPos = 0; f < s.size() / 2; ++f) {
        const float p = std::max(std::fabs(s[2 * f]), std::fabs(s[2 * f + 1]));
        // The frame's wanted gain brings its louder channel down to exactly the ceiling, or 1 when
        // it is already below.
        minimum[pos] = p > ceiling ? ceiling / p : 1.0f;
        float g = *std::min_element(minimum.begin(), minimum.end());
        // A drop in gain is taken at once, while a rise only eases toward the window minimum.
        if (g >= smoothed) g = g + (smoothed - g) * release;
        smoothed = g;
        // Running sum of the last length gains, starting at length because every slot holds 1. A
        // peak stays in the minimum window for exactly the frames it spends in the delay, so the
        // average applied to it never exceeds its wanted gain.
        sum = sum - averaging[pos] + g;
        averaging[pos] = g;
        pos = (pos + 1) % length;
        const auto gain = static_cast<float>(std::min(1.0, sum / static_cast<double>(length)));
        // Swapping puts the new frame into the length - 1 frame delay and takes out the frame that
        // entered that many frames ago.
        for (size_t c = 0; c < 2; ++c)
            std::swap(s[2 * f + c], delay[2 * delayPos + c]);
        s[2 * f] *= gain;
        s[2 * f + 1] *= gain;
        delayPos = (delayPos + 1) % (length - 1);
    }
    return s;
}

TEST(Limiter, MatchesPlainComputationOnBurstyMusic)
{
    // bursts of different heights with gaps shorter and longer than the look-ahead
    const size_t frames = framesFor(0.5);
    std::vector<float> s = sine(220, 0.5, frames);
    add(s, sine(3130, 0.4, frames));
    for (size_t f = 0; f < frames; ++f) {
        // Every fifth run of 173 frames is tripled and some runs of 97 are raised 1.8 times. The
        // right channel is scaled by a further 0.9, so the channels peak differently.
        const double burst = (f / 173) % 5 == 0 ? 3.0 : ((f / 97) % 7 == 0 ? 1.8 : 1.0);
        s[2 * f] = static_cast<float>(s[2 * f] * burst);
        s[2 * f + 1] = static_cast<float>(s[2 * f + 1] * burst * 0.9);
    }
    const std::vector<float> expected = plainLimiter(s, -1.0, 240, 100.0);
    Limiter limiter;
    limiter.prepare(kRate, 2);
    limiter.configure({-1, 5, 100});
    // Blocks of 1152 frames, so the window and delay state must carry across calls.
    for (size_t f = 0; f < frames; f += 1152)
        limiter.process(s.data() + 2 * f, std::min<size_t>(1152, frames - f));
    ASSERT_EQ(s.size(), expected.size());
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_NEAR(s[i], expected[i], 1e-6) << i;
}

TEST(Limiter, ResetStartsWithSilenceAgain)
{
    Limiter limiter;
    limiter.prepare(kRate, 1);
    limiter.configure({-1, 5, 100});
    std::vector<float> s = square(1000, 2.0, 4800, 1);
    limiter.process(s.data(), 4800);
    limiter.reset();
    s = square(1000, 0.5, 4800, 1);
    limiter.process(s.data(), 4800);
    // The first 239 output frames come from the delay that reset filled with silence. Frame 239 is
    // the first new input sample.
    EXPECT_EQ(peak(s, 0, 239), 0.0);
    EXPECT_NEAR(s[239], 0.5, 1e-6);  // and the old loud sound has left no gain reduction behind
}

}  // namespace
}  // namespace kestrelux
