#include "fuzz/sinkharness.h"

#include <sys/socket.h>

namespace kestrelux::fuzz {

SinkHarness::SinkHarness(std::string answer) : m_answer(std::move(answer))
{
    m_server.start([this](int fd, std::stop_token) {
        qwtest::writeAll(fd, m_answer);
        ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    });
}

uint16_t SinkHarness::port() const
{
    return m_server.port();
}

SinkConfig SinkHarness::config(const std::string& scheme) const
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
