/*
 * Checks SplitPolicy's decisions and DiskSpaceMonitor's reports against tables of cases. Each
 * policy case calls check once before any file exists, then beginFile, and only then asks check
 * about the case's time, bytes and title. The result therefore shows which rule fires relative to
 * the file's start. The disk cases inject the free-space answer through a lambda rather than
 * asking the file system.
 */
#include "engine/diskspacemonitor.h"
#include "engine/splitpolicy.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

// Seconds for a time of day on day 20000 after the epoch. Whole days keep hour boundaries exactly
// where the hour argument changes; for example, at(11, 0) is 20000*86400 + 39600.
constexpr int64_t at(int hour, int minute, int second = 0)
{
    return 20000 * 86400LL + hour * 3600 + minute * 60 + second;
}

TEST(SplitPolicy, NearTheHourOnTitle)
{
    SplitSettings settings;
    settings.splitNearHourOnTitle = true;
    struct Case {
        const char* name;
        int64_t now;
        const char* title;
        SplitReason expected;
    };
    // The cases bound the window around the hour. 10:57 is before it, while 10:59 and 11:03 are
    // inside. With no new title, 11:04 is still inside and 11:05:01 ends it with EndOfHourWindow.
    const Case cases[] = {
        {"new title at 10:57, before the window", at(10, 57), "Second", SplitReason::None},
        {"new title at 10:59, inside the window", at(10, 59), "Second", SplitReason::TitleNearHour},
        {"no new title, window not over", at(11, 4), "First", SplitReason::None},
        {"no new title, window over", at(11, 5, 1), "First", SplitReason::EndOfHourWindow},
        {"new title at 11:03, inside the window after the hour", at(11, 3), "Second",
         SplitReason::TitleNearHour},
    };
    // A new policy per case, so one case's split cannot carry over into the next.
    for (const Case& c : cases) {
        SplitPolicy policy(settings);
        policy.check(at(10, 20), 0, "First");
        policy.beginFile(at(10, 20), "First");
        EXPECT_EQ(policy.check(c.now, 0, c.title), c.expected) << c.name;
    }
}

TEST(SplitPolicy, OneFileForEachHourWindow)
{
    SplitSettings settings;
    settings.splitNearHourOnTitle = true;
    SplitPolicy policy(settings);
    policy.check(at(10, 58, 30), 0, "A");
    policy.beginFile(at(10, 58, 30), "A");
    // the file began inside this window: a further new title does not split again
    EXPECT_EQ(policy.check(at(10, 59), 0, "B"), SplitReason::None);
    // 11:30 lies between windows, so a new title does not split.
    EXPECT_EQ(policy.check(at(11, 30), 0, "C"), SplitReason::None);
    // 11:58 is in the next hour's window, where no file has begun yet, so the new title splits.
    EXPECT_EQ(policy.check(at(11, 58), 0, "D"), SplitReason::TitleNearHour);
}

TEST(SplitPolicy, HourTitleFilter)
{
    SplitSettings settings;
    settings.splitNearHourOnTitle = true;
    settings.splitHourTitle = "news";
    SplitPolicy policy(settings);
    policy.check(at(10, 0), 0, "A");
    policy.beginFile(at(10, 20), "A");
    // The title must contain the filter text, so "Some Song" does not split; "The NEWS at eleven"
    // shows the match ignores case.
    EXPECT_EQ(policy.check(at(10, 59), 0, "Some Song"), SplitReason::None);
    EXPECT_EQ(policy.check(at(11, 0), 0, "The NEWS at eleven"), SplitReason::TitleNearHour);
}

TEST(SplitPolicy, OtherRules)
{
    struct Case {
        const char* name;
        SplitSettings settings;
        int64_t now;
        int64_t bytes;
        const char* title;
        SplitReason expected;
    };
    SplitSettings size;
    size.maxFileBytes = 2'000'000'000;
    SplitSettings time;
    time.splitSeconds = 600;
    SplitSettings title;
    title.splitOnTitleChange = true;
    SplitSettings hour;
    hour.splitOnWholeHour = true;
    // Each limit is tested at and just below its boundary. Size splits at exactly 2,000,000,000
    // bytes, time at exactly 600 s after the 10:20 start, and the whole hour at 11:00:00. An empty
    // title never counts as a change.
    const Case cases[] = {
        {"size below", size, at(10, 30), 1'999'999'999, "", SplitReason::None},
        {"size reached", size, at(10, 30), 2'000'000'000, "", SplitReason::Size},
        {"time not yet", time, at(10, 29, 59), 0, "", SplitReason::None},
        {"time reached", time, at(10, 30), 0, "", SplitReason::Time},
        {"same title", title, at(10, 30), 0, "Start", SplitReason::None},
        {"empty title", title, at(10, 30), 0, "", SplitReason::None},
        {"new title", title, at(10, 30), 0, "Next", SplitReason::Title},
        {"same hour", hour, at(10, 59, 59), 0, "", SplitReason::None},
        {"next hour", hour, at(11, 0), 0, "", SplitReason::WholeHour},
    };
    for (const Case& c : cases) {
        SplitPolicy policy(c.settings);
        // With no file begun, no rule fires, whatever the settings.
        EXPECT_EQ(policy.check(at(10, 20), 0, ""), SplitReason::None) << c.name << ": no file has begun";
        policy.beginFile(at(10, 20), "Start");
        EXPECT_EQ(policy.check(c.now, c.bytes, c.title), c.expected) << c.name;
    }
}

TEST(DiskSpaceMonitor, States)
{
    struct Case {
        std::optional<unsigned long long> free;
        uint64_t rate;
        int state;
        uint64_t secondsLeft;
    };
    // The monitor gets a warn level of 2,000,000,000 bytes and a stop level of 200,000,000. Free
    // space at or below the stop level gives Stop. Between stop and warn it gives Low, with
    // secondsLeft = (free - stop) / rate; for example, (1,500,000,000 - 200,000,000) / 16000 =
    // 81250. Above warn it gives Ok, and an unknown value gives Unknown with freeBytes 0.
    const Case cases[] = {
        {150'000'000, 16000, DiskReport::Stop, 0},      {200'000'000, 16000, DiskReport::Stop, 0},
        {1'500'000'000, 16000, DiskReport::Low, 81250}, {2'000'000'001, 0, DiskReport::Ok, 0},
        {std::nullopt, 16000, DiskReport::Unknown, 0},
    };
    for (const Case& c : cases) {
        // The lambda captures c by reference, so each monitor answers with its own case's free
        // value.
        const DiskSpaceMonitor monitor(2'000'000'000, 200'000'000,
                                       [&](const std::filesystem::path&) { return c.free; });
        const DiskReport report = monitor.check("/recordings", c.rate);
        EXPECT_EQ(report.state, c.state);
        EXPECT_EQ(report.secondsLeft, c.secondsLeft);
        EXPECT_EQ(report.freeBytes, c.free.value_or(0));
    }
}

TEST(DiskSpaceMonitor, DefaultAsksTheFileSystem)
{
    // The root exists on any running system, so a value comes back; a missing folder gives
    // nullopt.
    EXPECT_TRUE(defaultFreeSpace("/").has_value());
    EXPECT_FALSE(defaultFreeSpace("/no/such/folder/here").has_value());
}

}  // namespace
}  // namespace kestrelux
