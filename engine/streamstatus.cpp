/*
 * Turns a status into its fixed English name; the return after the switch catches any value cast
 * from an integer outside the five cases.
 */
#include "engine/streamstatus.h"

namespace kestrelux {

const char* statusName(StreamStatus status)
{
    switch (status) {
    case StreamStatus::Stopped:
        return "Stopped";
    case StreamStatus::Connecting:
        return "Connecting";
    case StreamStatus::Streaming:
        return "Streaming";
    case StreamStatus::Reconnecting:
        return "Reconnecting";
    case StreamStatus::Failed:
        return "Failed";
    }
    return "Unknown";
}

}  // namespace kestrelux
