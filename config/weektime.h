#pragma once

namespace kestrelux {

// A moment of the week in local time, as the schedule reads it.
struct WeekTime {
    int day = 0;     // 0 Monday .. 6 Sunday
    int minute = 0;  // minute of the day, hour * 60 + minute

    bool operator==(const WeekTime&) const = default;
};

}  // namespace kestrelux
