/*
 * Runs one loopback server per process. Each connection to it receives the answer that the current
 * Input installed, after which the server half-closes and drains until the client leaves. The
 * Input constructor sets the answer and its destructor clears it, all under one mutex.
 */
#include "fuzz/sinkharness.h"

#include <sys/socket.h>

namespace kestrelux::fuzz {

SinkHarness& SinkHarness::instance()
{
    static SinkHarness harness;
    return harness;
}

SinkHarness::SinkHarness()
{
    m_server.start([this](int fd, std::stop_token) {
        {
            // A client that has gone makes the write fail at once, so the lock is never held long.
            std::lock_guard lock(m_mutex);
            qwtest::writeAll(fd, m_answer);
        }
        ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    });
}

void SinkHarness::setAnswer(std::string answer)
{
    std::lock_guard lock(m_mutex);
    m_answer = std::move(answer);
    // Asking to release the emptied buffer keeps the previous input's allocation from outliving
    // that input.
    if (m_answer.empty()) m_answer.shrink_to_fit();
}

SinkHarness::Input::Input(std::string answer) : m_harness(instance())
{
    m_harness.setAnswer(std::move(answer));
}

SinkHarness::Input::~Input()
{
    m_harness.setAnswer({});
}

uint16_t SinkHarness::Input::port() const
{
    return m_harness.m_server.port();
}

SinkConfig SinkHarness::Input::config(const std::string& scheme) const
{
    SinkConfig config;
    config.address.scheme = scheme;
    config.address.host = "127.0.0.1";
    config.address.port = port();
    config.address.path = "/live";
    config.address.user = "source";
    config.address.password = "secret";
    config.streamKey = "key";
    config.bitrateKbps = 128;
    config.sampleRateHz = 44100;
    config.channels = 2;
    config.connectTimeoutMs = 2000;
    config.sendTimeoutMs = 2000;
    return config;
}

}  // namespace kestrelux::fuzz
