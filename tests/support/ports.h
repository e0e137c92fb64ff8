#pragma once

#include <chrono>
#include <cstdint>

namespace qwtest {

// A TCP port on 127.0.0.1 that nothing is bound to right now, picked at random below the kernel's
// own range for ports it hands out by itself.
uint16_t freeLoopbackPort();

// True once something accepts TCP connections on 127.0.0.1:port, false when the deadline passes.
bool waitForPort(uint16_t port, std::chrono::milliseconds deadline);

}  // namespace qwtest
