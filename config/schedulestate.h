#pragma once

#include "config/scheduleblock.h"
#include "config/weektime.h"

#include <string>
#include <vector>

namespace kestrelux {

// What the weekly schedule asks for at one moment.
struct ScheduleState {
    bool record = false;
    bool stream = false;
    std::string name;  // the block that started most recently; empty when none runs

    bool operator==(const ScheduleState&) const = default;
};

// The flags are ORed over every running block; the name is that of the block that started last, the
// earlier one in the list on a tie. Pure: no clock, no state.
ScheduleState activeSchedule(const std::vector<ScheduleBlock>& blocks, WeekTime at);

}  // namespace kestrelux
