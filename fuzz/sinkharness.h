#pragma once

#include "output/sinkconfig.h"
#include "tests/support/scriptedserver.h"

#include <cstdint>
#include <string>

namespace kestrelux::fuzz {

// A loopback server for the sink targets, one per input: every connection gets the answer, then
// the server stops sending and reads until the client goes. Everything it allocates is freed when
// it is destroyed (its thread joined), so an input leaves nothing behind for the next one and the
// leak check after each input sees only the sink's own memory.
class SinkHarness {
public:
    explicit SinkHarness(std::string answer);
    SinkHarness(const SinkHarness&) = delete;
    SinkHarness& operator=(const SinkHarness&) = delete;

    // A sink configuration for the harness's server (scheme "http" or "rtmp"); time-outs are short,
    // since the answer always ends with the end of the server's sending.
    SinkConfig config(const std::string& scheme) const;
    uint16_t port() const;

private:
    const std::string m_answer;  // read by the server thread only after it started
    qwtest::ScriptedServer m_server;
};

}  // namespace kestrelux::fuzz
