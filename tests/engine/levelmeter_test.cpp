/*
 * Tests the level meter. It gives peak and RMS for the first two channels at most, keeps the peak
 * until a take, and ignores empty or invalid updates.
 */
#include "engine/levelmeter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kestrelux {
namespace {

TEST(LevelMeter, MeasuresPeakAndRmsOfAtMostTwoChannels)
{
    struct Case {
        std::vector<float> samples;
        uint16_t channels;
        uint16_t measured;
        float peak[2];
        float rms[2];
    };
    // Mono: the peak is |-0.8| and the RMS is taken over both frames. Stereo: channel 0 sees 0.1
    // and -0.3, giving RMS √((0.01 + 0.09) / 2) = √0.05.
    const Case cases[] = {
        {{0.5f, -0.8f}, 1, 1, {0.8f, 0.0f}, {std::sqrt((0.25f + 0.64f) / 2.0f), 0.0f}},
        {{0.1f, -0.2f, -0.3f, 0.4f}, 2, 2, {0.3f, 0.4f}, {std::sqrt(0.05f), std::sqrt(0.1f)}},
        // six channels: only the first two count
        {{0.1f, 0.2f, 0.9f, 0.9f, 0.9f, 0.9f}, 6, 2, {0.1f, 0.2f}, {0.1f, 0.2f}},
    };
    for (const Case& c : cases) {
        LevelMeter meter;
        meter.update(c.samples.data(), static_cast<uint32_t>(c.samples.size() / c.channels), c.channels);
        const LevelMeter::Reading r = meter.take();
        EXPECT_EQ(r.channels, c.measured);
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_FLOAT_EQ(r.peak[ch], c.peak[ch]) << c.channels << " ch " << ch;
            EXPECT_NEAR(r.rms[ch], c.rms[ch], 1e-6) << c.channels << " ch " << ch;
        }
    }
}

TEST(LevelMeter, PeakIsReportedOnceAndEmptyBlocksChangeNothing)
{
    LevelMeter meter;
    const float loud[] = {0.9f, -0.1f};
    const float quiet[] = {0.3f, 0.2f};
    meter.update(loud, 1, 2);
    meter.update(quiet, 1, 2);
    // A zero frame count, null samples and zero channels must each leave the reading untouched.
    meter.update(loud, 0, 2);
    meter.update(nullptr, 1, 2);
    meter.update(loud, 1, 0);
    LevelMeter::Reading r = meter.take();
    EXPECT_FLOAT_EQ(r.peak[0], 0.9f);
    EXPECT_FLOAT_EQ(r.peak[1], 0.2f);
    // The peak holds the largest value since the last take (0.9), while RMS comes only from the
    // last valid block (0.3).
    EXPECT_FLOAT_EQ(r.rms[0], 0.3f);  // the last block only
    // A take resets the peaks to zero, but the channel count is kept.
    r = meter.take();
    EXPECT_EQ(r.peak[0], 0.0f);
    EXPECT_EQ(r.peak[1], 0.0f);
    EXPECT_EQ(r.channels, 2);
}

}  // namespace
}  // namespace kestrelux
