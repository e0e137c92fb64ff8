/*
 * Runs an update thread against repeated takes, so that a peak is neither lost nor reported twice.
 */
#include "engine/levelmeter.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace kestrelux {
namespace {

// A pump thread updating while the display takes readings: the largest peak is seen exactly once.
TEST(LevelMeterThreads, LargestPeakIsTakenExactlyOnce)
{
    LevelMeter meter;
    std::atomic<bool> done{false};
    std::thread pump([&] {
        for (int i = 0; i < 20000; ++i) {
            // Apart from frame 12345, which reaches full scale, the largest value is 0.25 + 0.5 *
            // 6/7 ≈ 0.68.
            const float x = i == 12345 ? 1.0f : 0.25f + 0.5f * static_cast<float>(i % 7) / 7.0f;
            const float block[] = {x, -x, x, -x};
            meter.update(block, 2, 2);
        }
        done = true;
    });
    int fullPeaks = 0;
    float largestOther = 0.0f;
    auto look = [&] {
        const LevelMeter::Reading r = meter.take();
        if (r.peak[0] == 1.0f)
            ++fullPeaks;
        else
            largestOther = std::max(largestOther, r.peak[0]);
    };
    while (!done)
        look();
    pump.join();
    // A final take after join collects whatever the last updates left behind.
    look();
    EXPECT_EQ(fullPeaks, 1);
    EXPECT_LT(largestOther, 1.0f);
}

}  // namespace
}  // namespace kestrelux
