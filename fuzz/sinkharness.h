#pragma once

#include "output/sinkconfig.h"
#include "tests/support/scriptedserver.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace kestrelux::fuzz {

// A loopback server for the sink targets: every connection gets the current answer, then the
// server stops sending and reads until the client goes. One per process, started on first use.
class SinkHarness {
public:
    static SinkHarness& instance();

    // What the next connections receive.
    void setAnswer(std::string answer);
    // A sink configuration for the harness's server (scheme "http" or "rtmp"); time-outs are short,
    // since the answer always ends with the end of the server's sending.
    SinkConfig config(const std::string& scheme) const;
    uint16_t port() const;

private:
    SinkHarness();

    std::mutex m_mutex;
    std::string m_answer;  // guarded by m_mutex
    qwtest::ScriptedServer m_server;
};

}  // namespace kestrelux::fuzz
