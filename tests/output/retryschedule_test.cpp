/*
 * Checks RetrySchedule, which turns a RetryPolicy into successive retry delays: exponential with
 * random jitter, or fixed phases chosen by the time since the last reset. Each schedule gets the
 * test's ManualClock and a seed, so time and jitter are both under the test's control. The tests
 * cover the jitter bands, the exact way a delay follows from the generator, clamping of odd policy
 * values, the phase boundaries, reset, the attempt limit and the policy defaults.
 */
#include "output/retryschedule.h"

#include <gtest/gtest.h>

#include <chrono>

using kestrelux::RetryPolicy;
using kestrelux::RetrySchedule;
using namespace std::chrono_literals;

namespace {

// A clock the test moves by hand.
struct ManualClock {
    // Starts well away from the clock's epoch; tests move time by adding to this field directly.
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
    RetrySchedule::Clock function()
    {
        // The lambda captures this, so the clock must outlive every schedule built from it, and
        // each change to now is seen by the next call.
        return [this] { return now; };
    }
};

TEST(RetryScheduleTest, DefaultBackOffDoublesToAMinuteWithinTwentyPercent)
{
    // Over many seeds: every delay lies in its ±20 % band, and the jitter really varies.
    const int64_t centres[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000, 60000};
    // Start values lie outside any possible first delay (at most 1200), so the first seed's draw
    // replaces both.
    int64_t lowestFirst = 2000, highestFirst = 0;
    ManualClock clock;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        RetrySchedule schedule(kestrelux::makeRetryPolicy(false), clock.function(), seed);
        for (const int64_t centre : centres) {
            // Centres double from 1000 and stop at maxDelayMs, so the band for centre 8000 is 6400
            // to 9600.
            const int64_t delay = schedule.nextDelay();
            EXPECT_GE(delay, centre * 8 / 10) << "seed " << seed;
            EXPECT_LE(delay, centre * 12 / 10) << "seed " << seed;
            // attempts() is 1 only right after the first nextDelay, so only first delays enter the
            // minimum and maximum.
            if (centre == 1000 && schedule.attempts() == 1) {
                lowestFirst = std::min(lowestFirst, delay);
                highestFirst = std::max(highestFirst, delay);
            }
        }
        // The default maxAttempts of 0 places no limit, so retrying stays allowed after ten
        // delays.
        EXPECT_TRUE(schedule.canRetry());
    }
    // Over 200 seeds the first delay must fall both below 900 and above 1100, which a jitter that
    // barely varies would not do.
    EXPECT_LT(lowestFirst, 900);
    EXPECT_GT(highestFirst, 1100);
}

TEST(RetryScheduleTest, JitterDrawsTwoValuesForFiftyThreeBits)
{
    // The delay follows from the generator exactly: c + (2r - 1) * c * jitter.
    for (uint32_t seed : {1u, 42u, 4711u}) {
        std::mt19937 generator(seed);
        ManualClock clock;
        // The same seed as the local generator, so the schedule's draws match a and b step by
        // step.
        RetrySchedule schedule(kestrelux::makeRetryPolicy(false), clock.function(), seed);
        int64_t current = 1000;
        for (int i = 0; i < 8; ++i) {
            const uint64_t a = generator();
            const uint64_t b = generator();
            // b supplies 32 bits shifted up by 21 and a its top 21 bits, 53 bits in all; dividing
            // by 2^53 gives r in [0, 1).
            const double r = static_cast<double>((b << 21) + (a >> 11)) / 9007199254740992.0;
            // The cast truncates toward zero; with current 1000 and r 0.75 the delay is 1000 + 0.5
            // * 1000 * 0.2 = 1100.
            const auto expected = static_cast<int64_t>(current + (2 * r - 1) * current * 0.2);
            EXPECT_EQ(schedule.nextDelay(), expected) << "seed " << seed << " step " << i;
            // Over eight steps current runs 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000.
            current = std::min<int64_t>(60000, current * 2);
        }
    }
}

TEST(RetryScheduleTest, PolicyValuesAreClamped)
{
    const struct {
        const char* name;
        double jitter;
        double factor;
        int64_t initialMs;
        int64_t minFirst, maxFirst;  // bounds of the first delay
        int64_t minThird, maxThird;  // bounds of the third delay
    } cases[] = {
        {"jitter 1.5 acts as 1", 1.5, 2.0, 1000, 0, 2000, 0, 8000},
        {"negative jitter acts as 0", -0.5, 2.0, 1000, 1000, 1000, 4000, 4000},
        {"factor 0.5 acts as 1", 0.0, 0.5, 1000, 1000, 1000, 1000, 1000},
        {"initial delay 0 stays 0", 0.2, 2.0, 0, 0, 0, 0, 0},
    };
    ManualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool firstAboveCurrent = false;
        for (uint32_t seed = 0; seed < 100; ++seed) {
            RetryPolicy policy = kestrelux::makeRetryPolicy(false);
            policy.jitter = c.jitter;
            policy.factor = c.factor;
            policy.initialDelayMs = c.initialMs;
            RetrySchedule schedule(policy, clock.function(), seed);
            const int64_t first = schedule.nextDelay();
            schedule.nextDelay();
            const int64_t third = schedule.nextDelay();
            EXPECT_GE(first, c.minFirst);
            EXPECT_LE(first, c.maxFirst);
            EXPECT_GE(third, c.minThird);
            EXPECT_LE(third, c.maxThird);
            // Only a jitter above 0.5 can push a first delay of centre 1000 past 1500.
            firstAboveCurrent = firstAboveCurrent || first > 1500;
        }
        if (c.jitter > 1) {
            EXPECT_TRUE(firstAboveCurrent) << "a jitter of 1 reaches up to twice the delay";
        }
    }
}

TEST(RetryScheduleTest, FixedScheduleFollowsThePhaseClock)
{
    const struct {
        std::chrono::milliseconds sinceReset;
        int64_t delayMs;
    } cases[] = {
        {0ms, 5000},          {299s, 5000},         {300s, 900000},      {300s + 3h - 1ms, 900000},
        {300s + 3h, 3600000}, {3h + 5min, 3600000}, {24h * 30, 3600000},
    };
    for (const auto& c : cases) {
        ManualClock clock;
        RetrySchedule schedule(kestrelux::makeRetryPolicy(true), clock.function(), 1);
        // Time is moved after construction, so the phase clock counts from when the schedule was
        // made.
        clock.now += c.sinceReset;
        EXPECT_EQ(schedule.nextDelay(), c.delayMs) << c.sinceReset.count() << " ms";
        // reset starts the phase clock again
        schedule.reset();
        // Right after reset the clock has not moved, so the first phase applies again whatever
        // sinceReset was.
        EXPECT_EQ(schedule.nextDelay(), 5000);
    }
}

TEST(RetryScheduleTest, ResetRestartsTheExponentialRule)
{
    RetryPolicy policy = kestrelux::makeRetryPolicy(false);
    // With no jitter the delays are exact, so the doubling and its restart can be compared with
    // equality.
    policy.jitter = 0;
    ManualClock clock;
    RetrySchedule schedule(policy, clock.function(), 1);
    EXPECT_EQ(schedule.nextDelay(), 1000);
    EXPECT_EQ(schedule.nextDelay(), 2000);
    EXPECT_EQ(schedule.nextDelay(), 4000);
    schedule.reset();
    EXPECT_EQ(schedule.attempts(), 0);
    EXPECT_EQ(schedule.nextDelay(), 1000);
}

TEST(RetryScheduleTest, MaxAttemptsEndsRetrying)
{
    const struct {
        int32_t maxAttempts;
        bool canRetryAfter[6];  // after 0..5 delays
    } cases[] = {
        {3, {true, true, true, false, false, false}},
        {1, {true, false, false, false, false, false}},
        {0, {true, true, true, true, true, true}},
    };
    ManualClock clock;
    for (const auto& c : cases) {
        RetryPolicy policy = kestrelux::makeRetryPolicy(false);
        policy.maxAttempts = c.maxAttempts;
        RetrySchedule schedule(policy, clock.function(), 1);
        for (int attempts = 0; attempts < 6; ++attempts) {
            // canRetry holds while fewer delays than maxAttempts were taken; with 3 it fails after
            // the third, and 0 never ends retrying.
            EXPECT_EQ(schedule.canRetry(), c.canRetryAfter[attempts])
                << "max " << c.maxAttempts << " after " << attempts;
            // nextDelay is still called after canRetry turns false, and the count keeps growing,
            // so later checks stay false.
            schedule.nextDelay();
        }
        schedule.reset();
        EXPECT_TRUE(schedule.canRetry());
    }
}

TEST(RetryScheduleTest, PolicyDefaults)
{
    const RetryPolicy exponential = kestrelux::makeRetryPolicy(false);
    EXPECT_EQ(exponential.initialDelayMs, 1000);
    EXPECT_EQ(exponential.maxDelayMs, 60000);
    EXPECT_EQ(exponential.factor, 2.0);
    EXPECT_EQ(exponential.jitter, 0.2);
    EXPECT_EQ(exponential.maxAttempts, 0);
    EXPECT_TRUE(exponential.phases.empty());
    const RetryPolicy fixed = kestrelux::makeRetryPolicy(true);
    EXPECT_EQ(fixed.jitter, 0.0);
    ASSERT_EQ(fixed.phases.size(), 3u);
    EXPECT_EQ(fixed.phases[0].delayMs, 5000);
    EXPECT_EQ(fixed.phases[0].durationMs, 300000);
    EXPECT_EQ(fixed.phases[1].delayMs, 900000);
    EXPECT_EQ(fixed.phases[1].durationMs, 10800000);
    EXPECT_EQ(fixed.phases[2].delayMs, 3600000);
    // A duration of 0 marks the last phase as open-ended.
    EXPECT_EQ(fixed.phases[2].durationMs, 0);
}

}  // namespace
