#pragma once

namespace kestrelux {

// State of one stream output, or of the session as a whole.
enum class StreamStatus : int {
    Stopped = 0,
    Connecting = 1,
    Streaming = 2,
    Reconnecting = 3,
    Failed = 4,
};

// Untranslated display name; "Unknown" for a value outside the enumeration.
const char* statusName(StreamStatus status);

}  // namespace kestrelux
