#include "engine/framepacer.h"

#include <gtest/gtest.h>
#include <vector>

namespace kestrelux {
namespace {

// A clock that only moves when the pacer sleeps or yields, or when the test stalls it.
class ManualClock final : public FramePacer::Clock {
public:
    int64_t nowNs() const override { return now; }
    void sleepNs(int64_t durationNs) override
    {
        sleeps.push_back(durationNs);
        now += durationNs + oversleepNs;
    }
    void yield() override
    {
        ++yields;
        now += yieldStepNs;
    }

    int64_t now = 5'000'000'000;
    int64_t oversleepNs = 0;
    int64_t yieldStepNs = 100'000;
    std::vector<int64_t> sleeps;
    int yields = 0;
};

constexpr int64_t kInterval30 = 33'333'333;

TEST(FramePacer, IntervalFromFrameRate)
{
    const std::pair<unsigned, int64_t> cases[] = {
        {0, kInterval30}, {30, kInterval30}, {25, 40'000'000}, {60, 16'666'666}, {1, 1'000'000'000}};
    for (const auto& [fps, interval] : cases) {
        ManualClock clock;
        FramePacer pacer(clock);
        pacer.start(fps);
        EXPECT_EQ(pacer.intervalNs(), interval) << fps;
        EXPECT_EQ(pacer.deadline(), clock.now) << fps;
    }
}

TEST(FramePacer, OnTimeSleepsCoarselyThenYieldsToTheSlot)
{
    ManualClock clock;
    FramePacer pacer(clock);
    pacer.start(30);
    const int64_t origin = clock.now;
    for (int frame = 1; frame <= 90; ++frame) {
        clock.now += 5'000'000;  // the work of one frame
        clock.sleeps.clear();
        clock.yields = 0;
        const int64_t before = clock.now;
        ASSERT_EQ(pacer.waitNext(), 0u) << frame;
        const int64_t slot = origin + frame * kInterval30;
        EXPECT_EQ(pacer.deadline(), slot) << frame;
        // Coarse sleep up to 2 ms before the slot, then yields until it is reached, never before.
        ASSERT_EQ(clock.sleeps.size(), 1u) << frame;
        EXPECT_EQ(clock.sleeps[0], slot - 2'000'000 - before) << frame;
        EXPECT_EQ(clock.yields, 20) << frame;
        EXPECT_GE(clock.now, slot) << frame;
        EXPECT_LT(clock.now, slot + clock.yieldStepNs) << frame;
    }
}

TEST(FramePacer, ShortRemainderIsNotSlept)
{
    ManualClock clock;
    FramePacer pacer(clock);
    pacer.start(30);
    clock.now += kInterval30 - 1'500'000;  // 1.5 ms left
    EXPECT_EQ(pacer.waitNext(), 0u);
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(clock.yields, 15);
}

TEST(FramePacer, LateThreadSkipsWholeSlotsAndStaysOnTheGrid)
{
    struct Case {
        int64_t stallNs;
        uint64_t skipped;
    };
    // stall measured from start(); the first slot is one interval later
    const Case cases[] = {
        {kInterval30, 0},          // exactly at the slot: late by nothing, no wait
        {kInterval30 + 1, 0},      // just past it
        {100'000'000, 2},          // 100 ms stall at 30 fps
        {2 * kInterval30 - 1, 0},  // not yet a whole slot behind
        {3 * kInterval30, 2},      // on the third slot
        {10'000'000'000, 299},     // ten seconds
    };
    for (const auto& c : cases) {
        ManualClock clock;
        FramePacer pacer(clock);
        pacer.start(30);
        const int64_t origin = clock.now;
        clock.now += c.stallNs;
        const int64_t before = clock.now;
        EXPECT_EQ(pacer.waitNext(), c.skipped) << c.stallNs;
        EXPECT_EQ(clock.now, before) << "a late frame must not wait, stall " << c.stallNs;
        const int64_t slot = origin + static_cast<int64_t>(c.skipped + 1) * kInterval30;
        EXPECT_EQ(pacer.deadline(), slot) << c.stallNs;
        // The next frame is due on the following slot of the same grid.
        EXPECT_EQ(pacer.waitNext(), 0u) << c.stallNs;
        EXPECT_EQ(pacer.deadline(), slot + kInterval30) << c.stallNs;
        EXPECT_GE(clock.now, slot + kInterval30) << c.stallNs;
    }
}

TEST(FramePacer, OversleepingClockStillHitsTheSlotWithoutSkipping)
{
    ManualClock clock;
    clock.oversleepNs = 1'900'000;  // a coarse sleep that wakes 1.9 ms late
    FramePacer pacer(clock);
    pacer.start(30);
    for (int frame = 0; frame < 30; ++frame)
        EXPECT_EQ(pacer.waitNext(), 0u) << frame;
}

TEST(FramePacer, SleepForNeverWakesEarly)
{
    // Real clock, short durations: only the lower bound is checked, never an upper one.
    for (const int64_t duration :
         {int64_t{-5}, int64_t{0}, int64_t{1}, int64_t{999'999}, int64_t{3'000'000}}) {
        FramePacer::Clock& steady = FramePacer::steadyClock();
        const int64_t before = steady.nowNs();
        sleepFor(duration);
        EXPECT_GE(steady.nowNs() - before, duration) << duration;
    }
}

}  // namespace
}  // namespace kestrelux
