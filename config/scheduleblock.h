#pragma once

#include "config/weektime.h"

#include <string>

namespace kestrelux {

// One block of the weekly schedule (element of config.json "schedule").
struct ScheduleBlock {
    std::string name;
    bool enabled = true;
    bool record = true;
    bool stream = false;
    int days = 31;  // bit 0 Monday .. bit 6 Sunday; higher bits mean nothing
    int startMinute = 0;
    int durationMinutes = 60;

    // Minutes since the block's most recent start when it runs at the given moment, else -1. A block
    // runs at most one day at a time and may run over midnight and from Sunday into Monday.
    int minutesSinceStart(WeekTime at) const;

    bool operator==(const ScheduleBlock&) const = default;
};

}  // namespace kestrelux
