/*
 * Combines every block running at a moment into one state: the record and stream flags are ORed,
 * and the name comes from the block with the smallest elapsed time.
 */
#include "config/schedulestate.h"

namespace kestrelux {

ScheduleState activeSchedule(const std::vector<ScheduleBlock>& blocks, WeekTime at)
{
    ScheduleState state;
    int bestElapsed = -1;
    for (const ScheduleBlock& block : blocks) {
        const int elapsed = block.minutesSinceStart(at);
        if (elapsed < 0) continue;
        state.record = state.record || block.record;
        state.stream = state.stream || block.stream;
        // Strict less-than keeps the earlier block in the list on a tie. A winning block with an
        // empty name leaves the name empty even though something runs.
        if (bestElapsed < 0 || elapsed < bestElapsed) {
            bestElapsed = elapsed;
            state.name = block.name;
        }
    }
    return state;
}

}  // namespace kestrelux
