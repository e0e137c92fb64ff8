#pragma once

#include <string>

namespace kestrelux {

// The POSIX side of the crash handler: sigaction handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and
// SIGABRT on an alternate stack, and a writer thread, made here, that writes the text report. On the
// crash path only async-signal-safe calls are made; the folder and the version are copied into fixed
// buffers now. False (and nothing installed) when the folder path does not fit.
bool installCrashSignalHandlers(const std::string& folder, const std::string& version);

// Test seam: called on the writer thread after the report's first lines are written, so that a test
// can make a second thread fault while a report is being written. Null: nothing is called.
void setCrashWriterHookForTests(void (*hook)());
// How many faulting threads are waiting for another thread's report to be finished.
int threadsWaitingForCrashReport();

}  // namespace kestrelux
