#pragma once

#include "output/sinkconfig.h"
#include "tests/support/scriptedserver.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace kestrelux::fuzz {

// A loopback server for the sink targets: every connection gets the current input's answer, then
// the server stops sending and reads until the client goes. One per process, started on first use.
// Nothing an input allocates outlives it: the answer is the input's own (Input), and the server's
// thread allocates nothing, so libFuzzer's leak check after each input sees only the sink's memory.
class SinkHarness {
public:
    // The answer for the connections of one input, dropped again when the input ends.
    class Input {
    public:
        explicit Input(std::string answer);
        ~Input();
        Input(const Input&) = delete;
        Input& operator=(const Input&) = delete;

        // A sink configuration for the harness's server (scheme "http" or "rtmp"); time-outs are
        // short, since the answer always ends with the end of the server's sending.
        SinkConfig config(const std::string& scheme) const;
        uint16_t port() const;

    private:
        SinkHarness& m_harness;
    };

private:
    static SinkHarness& instance();
    SinkHarness();
    void setAnswer(std::string answer);

    std::mutex m_mutex;
    std::string m_answer;  // guarded by m_mutex; written to clients without a copy
    qwtest::ScriptedServer m_server;
};

}  // namespace kestrelux::fuzz
