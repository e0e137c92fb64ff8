#pragma once

#include <chrono>
#include <cstdint>
#include <sys/types.h>

namespace qwtest {

// A TCP port on 127.0.0.1 that nothing listens on right now (the kernel picks it).
uint16_t freeLoopbackPort();

// True once something accepts TCP connections on 127.0.0.1:port, false when the deadline passes.
bool waitForPort(uint16_t port, std::chrono::milliseconds deadline);

// True when the process pid holds a listening TCP socket on port (looked up in /proc, without
// connecting: a probe connection can reach a peer before it is ready for clients, and a port that
// another program took in between would answer as well).
bool listensOn(pid_t pid, uint16_t port);

class PeerProcess;
// True once process listens on port itself; false when it ended first (a server that could not
// bind a port another test took in between) or when the deadline passed.
bool waitUntilListening(PeerProcess& process, uint16_t port, std::chrono::milliseconds deadline);

}  // namespace qwtest
