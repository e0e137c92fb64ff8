/*
 * Decides whether a weekly block covers a moment. It measures, for each selected day, the minutes
 * elapsed since that day's start modulo one week, and keeps the smallest that falls within the
 * block's length.
 */
#include "config/scheduleblock.h"

#include <algorithm>

namespace kestrelux {
namespace {

constexpr int kMinutesPerDay = 1440;
constexpr int kMinutesPerWeek = 7 * kMinutesPerDay;
constexpr int kDayBits = 0x7f;

// Folds any int into 0..kMinutesPerWeek-1; the operands stay far from overflow in 64 bits.
int weekModulo(long long minutes)
{
    const long long r = minutes % kMinutesPerWeek;
    return static_cast<int>(r < 0 ? r + kMinutesPerWeek : r);
}

}  // namespace

int ScheduleBlock::minutesSinceStart(WeekTime at) const
{
    // Disabled blocks, blocks with no day bit among the low seven, and blocks with zero or
    // negative length never run.
    if (!enabled || (days & kDayBits) == 0 || durationMinutes <= 0) return -1;
    // Length is capped at one day, so a 2000-minute block counts as running for 1440 minutes after
    // each start.
    const int length = std::min(durationMinutes, kMinutesPerDay);
    const long long moment = static_cast<long long>(at.day) * kMinutesPerDay + at.minute;
    int best = -1;
    for (int day = 0; day < 7; ++day) {
        if ((days & (1 << day)) == 0) continue;
        // Example: a block on day 6 starting at minute 1380 for 120 minutes, checked at day 0
        // minute 30. The start is 10020, and 30 - 10020 = -9990 folds to 90, which is below 120,
        // so the block has been running for 90 minutes.
        const int elapsed = weekModulo(moment - (static_cast<long long>(day) * kMinutesPerDay + startMinute));
        // When starts of consecutive days overlap, the most recent start, meaning the smallest
        // elapsed value, wins.
        if (elapsed < length && (best < 0 || elapsed < best)) best = elapsed;
    }
    return best;
}

}  // namespace kestrelux
