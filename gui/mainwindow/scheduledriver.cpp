/*
 * Keeps, for each button, whether its block ran at the last look and whether the schedule itself
 * switched it on. follow turns each look into Keep, On or Off from these two.
 */
#include "gui/mainwindow/scheduledriver.h"

namespace kestrelux::gui {

ScheduleDriver::Switch ScheduleDriver::follow(Button button, bool blockRuns, bool buttonOn)
{
    State& s = state(button);
    Switch result = Switch::Keep;
    if (blockRuns) {
        // On only at the block's start, e.g. false then true with the button off. A block that ran
        // already, or a button that is on, gives Keep.
        if (!s.blockRuns && !buttonOn) result = Switch::On;
    } else if (s.blockRuns && s.startedBySchedule) {
        result = Switch::Off;
        s.startedBySchedule = false;
    }
    s.blockRuns = blockRuns;
    return result;
}

void ScheduleDriver::switchedOn(Button button, bool on)
{
    state(button).startedBySchedule = on;
}

void ScheduleDriver::switchedOff(Button button)
{
    state(button).startedBySchedule = false;
}

}  // namespace kestrelux::gui
