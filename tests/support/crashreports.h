#pragma once

#include <string>

namespace qwtest {

// The crash reports a real program wrote under root (its .dmp files, at any depth). Each is moved to a
// folder that outlives the test's temporary folders (QW_KEPT_CRASH_REPORTS, else qwtest-crash-reports
// in the system's temporary folder), and the result holds, for the failure output, each kept path
// followed by the report up to its memory map. Empty when there is none.
std::string takeCrashReports(const std::string& root);

}  // namespace qwtest
