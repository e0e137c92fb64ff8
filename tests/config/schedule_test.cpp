/*
 * Checks the weekly schedule rules over a week of 7 × 1440 = 10080 minutes. The first test
 * compares ScheduleBlock::minutesSinceStart at every minute with a brute-force painting of the
 * same block. The second checks hand-picked edges such as exclusive ends, Sunday-to-Monday wrap
 * and the one-day cap. The third checks how activeSchedule merges the blocks running at one moment
 * into record and stream flags and a single name. Day bits 0–6 stand for days 0–6, so a Sunday
 * block (bit 6) spills into day 0.
 */
#include "config/schedulestate.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kestrelux {
namespace {

// Minutes per day; kWeek is 10080, the size of the painted array and the modulus for wrapping.
constexpr int kDay = 1440;
constexpr int kWeek = 7 * kDay;

// enabled is not set here, so it keeps ScheduleBlock's default; record defaults to true and stream
// to false.
ScheduleBlock block(const char* name, int days, int start, int duration, bool record = true,
                    bool stream = false)
{
    ScheduleBlock b;
    b.name = name;
    b.days = days;
    b.startMinute = start;
    b.durationMinutes = duration;
    b.record = record;
    b.stream = stream;
    return b;
}

// The minute is the minute of the day, so at(0, 10, 45) gives {0, 645}.
WeekTime at(int day, int hour, int minute)
{
    return WeekTime{day, hour * 60 + minute};
}

// Independent picture of a block: walk forward from every start and paint the minutes it covers,
// keeping the smallest elapsed time per minute of the week.
std::array<int, kWeek> paint(const ScheduleBlock& b)
{
    std::array<int, kWeek> elapsed;
    // -1 marks a minute no run covers, the same value minutesSinceStart returns when the block is
    // not running.
    elapsed.fill(-1);
    // A disabled block or a non-positive length paints nothing, so every expected value stays -1.
    if (!b.enabled || b.durationMinutes <= 0) return elapsed;
    // Lengths are capped to one day, so 2000 paints 1440 minutes.
    const int length = b.durationMinutes > kDay ? kDay : b.durationMinutes;
    for (int day = 0; day < 7; ++day) {
        // Only bits 0–6 are tested, so 0xff behaves like 127 and 128 behaves like no day at all.
        if (!(b.days & (1 << day))) continue;
        for (int e = 0; e < length; ++e) {
            // Taking the index modulo kWeek wraps runs past the end of the week: a day-6 start at
            // 1380 plus e = 60 lands on index 10080 % 10080 = 0, Monday 00:00.
            int& slot = elapsed[(day * kDay + b.startMinute + e) % kWeek];
            // Where two runs cover the same minute, the smaller elapsed time wins.
            if (slot < 0 || e < slot) slot = e;
        }
    }
    return elapsed;
}

TEST(ScheduleBlock, EveryMinuteOfTheWeek)
{
    const std::vector<ScheduleBlock> blocks = {
        block("weekday morning", 31, 6 * 60, 180),
        block("sunday late, into monday", 64, 1380, 120),
        block("mon+tue overnight", 3, 23 * 60, 120),
        block("all week, whole day", 127, 0, 1440),
        block("over a day", 0x55, 720, 2000),  // capped to one day
        block("last minute", 0x40, 1439, 1),
        block("high bits ignored", 0xff, 600, 30),
        block("no day", 128, 0, 60),
        block("nothing ticked", 0, 0, 60),
        block("zero length", 31, 0, 0),
        block("negative length", 31, 0, -5),
    };
    // b is a copy, which lets enabled be toggled on entries of the const list.
    for (ScheduleBlock b : blocks) {
        for (bool enabled : {true, false}) {
            b.enabled = enabled;
            const std::array<int, kWeek> expected = paint(b);
            // ASSERT stops at the first wrong minute. For example, m = 1500 is day 1, minute 60.
            for (int m = 0; m < kWeek; ++m)
                ASSERT_EQ(b.minutesSinceStart(WeekTime{m / kDay, m % kDay}), expected[m])
                    << b.name << " enabled " << enabled << " at day " << m / kDay << " minute " << m % kDay;
        }
    }
}

// The end is exclusive: a 600 + 60 block gives -1 at 11:00. A Sunday 23:00 start is 60 minutes old
// at Monday 00:00. A 2000-minute block capped to 1440 is over by Tuesday 00:00.
TEST(ScheduleBlock, Examples)
{
    struct Case {
        ScheduleBlock block;
        WeekTime at;
        int expected;
    };
    const Case cases[] = {
        {block("start", 1, 600, 60), at(0, 10, 0), 0},
        {block("end", 1, 600, 60), at(0, 11, 0), -1},
        {block("sunday into monday", 64, 1380, 120), at(0, 0, 0), 60},
        {block("sunday into monday", 64, 1380, 120), at(0, 0, 59), 119},
        {block("sunday into monday", 64, 1380, 120), at(0, 1, 0), -1},
        {block("mon+tue", 3, 1380, 120), at(1, 0, 30), 90},
        {block("mon+tue", 3, 1380, 120), at(1, 23, 30), 30},
        {block("mon+tue", 3, 1380, 120), at(2, 0, 30), 90},
        {block("all the time", 127, 0, 1440), at(3, 17, 42), 17 * 60 + 42},
        {block("2000 is one day", 1, 0, 2000), at(1, 0, 0), -1},
        {block("2000 is one day", 1, 0, 2000), at(0, 23, 59), 1439},
        {block("only bit 7", 128, 0, 1440), at(0, 12, 0), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.block.minutesSinceStart(c.at), c.expected)
            << c.block.name << " day " << c.at.day << " minute " << c.at.minute;
}

// Flags are ORed over every running block. The name comes from the block with the latest start,
// that is the smallest elapsed time, and the earliest list entry wins a tie. An empty or idle list
// gives {false, false, ""}.
TEST(ActiveSchedule, FlagsAndName)
{
    struct Case {
        const char* label;
        std::vector<ScheduleBlock> blocks;
        WeekTime at;
        ScheduleState expected;
    };
    // Covers the whole week with both flags set, so any effect it had would show in the result.
    ScheduleBlock disabled = block("off", 127, 0, 1440, true, true);
    disabled.enabled = false;
    const Case cases[] = {
        {"empty list", {}, at(0, 0, 0), {false, false, ""}},
        {"nothing runs", {block("a", 1, 600, 60)}, at(0, 12, 0), {false, false, ""}},
        {"record and stream ORed, later start names",
         {block("rec", 1, 600, 120, true, false), block("live", 1, 630, 60, false, true)},
         at(0, 10, 45),
         {true, true, "live"}},
        {"later start names, list order aside",
         {block("live", 1, 630, 60, false, true), block("rec", 1, 600, 120, true, false)},
         at(0, 10, 45),
         {true, true, "live"}},
        {"tie: first in the list",
         {block("first", 1, 600, 60, false, true), block("second", 1, 600, 60, true, false)},
         at(0, 10, 10),
         {true, true, "first"}},
        {"disabled block counts for nothing",
         {disabled, block("rec", 1, 600, 60)},
         at(0, 10, 0),
         {true, false, "rec"}},
        {"disabled alone", {disabled}, at(4, 4, 4), {false, false, ""}},
        {"sunday block on monday morning",
         {block("late", 64, 1380, 120, false, true), block("weekday", 31, 0, 30, true, false)},
         at(0, 0, 20),
         {true, true, "weekday"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(activeSchedule(c.blocks, c.at), c.expected) << c.label;
}

}  // namespace
}  // namespace kestrelux
