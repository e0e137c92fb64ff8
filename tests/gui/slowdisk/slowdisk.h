#pragma once

#include <chrono>
#include <string>

namespace qwtest {

// A disk that takes its time: once slowDown() is called, every fwrite and fflush of a file opened
// with fopen under the folder takes the delay. Linked into a test executable, its definitions of
// those functions stand in for the C library's for the program's own calls; other files are
// untouched. Call it before the threads that write start; it sets the counts below to 0.
void slowDown(const std::string& folder, std::chrono::milliseconds delay);
// How many writes were held up so far.
int slowWrites();
// After its delay a write waits until progress() has been called with a larger value than when the write
// began: a program that waits for the disk where it must not holds its writes up for ever. The window's
// thread calls it with what must go on meanwhile (its own turns, the stream's bytes).
void progress(unsigned long long value);
// Writes that waited for progress in vain for 20 s; they went on then.
int writesWithoutProgress();

// The same for reading: once called, every read() of a file under the folder takes the delay and then
// waits for progress as a write does. After the first read that waited in vain no read is held any
// more: the fault has shown, and the test need not wait for each read of the file. An empty folder
// ends the slowness and lets a held read go. Sets the counts below to 0.
void slowDownReads(const std::string& folder, std::chrono::milliseconds delay);
int slowReads();
int readsWithoutProgress();

}  // namespace qwtest
