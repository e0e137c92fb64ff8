#pragma once

#include <chrono>
#include <string>

namespace qwtest {

// A disk that takes its time: once slowDown() is called, every fwrite and fflush of a file opened
// with fopen under the folder takes the delay. Linked into a test executable, its definitions of
// those functions stand in for the C library's for the program's own calls; other files are
// untouched. Call it before the threads that write start.
void slowDown(const std::string& folder, std::chrono::milliseconds delay);
// How many writes were held up so far.
int slowWrites();

}  // namespace qwtest
