// Writes one line through the debug log after switching it off, so that a test can see whether the
// environment switch keeps it on. Prints the path of the log file.
#include "engine/debuglog.h"

#include <cstdio>

int main()
{
    kestrelux::DebugLog::setEnabled(true);
    kestrelux::DebugLog::setEnabled(false);
    kestrelux::DebugLog::write("APP", "probe line");
    std::printf("%s\n%d\n", kestrelux::DebugLog::path().c_str(), kestrelux::DebugLog::isEnabled() ? 1 : 0);
    return 0;
}
