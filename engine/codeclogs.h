#pragma once

#include <cstdarg>
#include <string>

namespace kestrelux {

class AvCodecLibrary;

// Sends libavcodec's own log lines into the debug log instead of standard error. Installed once per
// process; any thread may call it, as often as it likes.
void routeCodecLogs(const AvCodecLibrary& library);

// LAME's message hooks take a printf format and its arguments: this one writes them to the debug log.
void logFromLame(const char* format, va_list args);

}  // namespace kestrelux
