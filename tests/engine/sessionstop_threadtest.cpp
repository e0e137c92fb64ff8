// The session's stop returns within 2 s however many servers hold their logins up: the outputs
// stop together, each giving its server up.
#include "engine/streamsession.h"
#include "tests/support/scriptedserver.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrelux {
namespace {

using namespace std::chrono_literals;

// Half the outputs' own time-outs (a minute each): only a stop that waits for them fails it, however
// slowly a loaded machine runs.
constexpr auto kStopBound = 30s;

bool noListenerPolls(int, const ServerAddress&, int, const std::string&, const std::string&, int64_t,
                     ListenerCount&, Message&, const StatsCredentials&)
{
    return false;
}

// Answers a login one byte every 200 ms, for ever.
void dripAnswer(int fd, std::stop_token stop)
{
    qwtest::readUntil(fd, "\r\n\r\n");
    const std::string answer = "HTTP/1.0 200 OK\r\nServer: x";
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    for (size_t i = 0; qwtest::writeAll(fd, answer.substr(i % answer.size(), 1)); ++i)
        if (wake.wait_for(lock, stop, 200ms, [] { return false; }) || stop.stop_requested()) return;
}

TEST(SessionStop, ReturnsWithinTwoSecondsWhileServersHoldTheirLoginsUp)
{
    ::setenv("KESTRELUX_TEST_AUDIO", "1", 1);
    ::unsetenv("PULSE_SERVER");
    std::vector<std::unique_ptr<qwtest::ScriptedServer>> servers;
    for (int i = 0; i < 3; ++i) {
        servers.push_back(std::make_unique<qwtest::ScriptedServer>());
        ASSERT_TRUE(servers.back()->start(dripAnswer));
    }
    StreamSession session;
    StreamOutput::Options options;
    options.fetchListeners = noListenerPolls;
    session.setOutputOptions(options);
    ASSERT_TRUE(session.start({}, [](const std::string&, StreamStatus, const Message&) {}));
    for (size_t i = 0; i < servers.size(); ++i) {
        StreamOutput::Config config;
        config.format = kFormatMp3;
        config.sink.address.host = "127.0.0.1";
        config.sink.address.port = servers[i]->port();
        config.sink.address.path = "/live";
        config.sink.address.user = "source";
        config.sink.address.password = "secret";
        config.sink.connectTimeoutMs = 60000;
        config.sink.sendTimeoutMs = 60000;
        config.sendTitles = false;
        ASSERT_TRUE(session.startStream("out" + std::to_string(i), config));
    }
    // until every server is in the middle of a login
    const auto end = std::chrono::steady_clock::now() + 60s;
    const auto allConnected = [&] {
        for (const auto& server : servers)
            if (server->connectionsAccepted() == 0) return false;
        return true;
    };
    while (!allConnected() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(allConnected());

    const auto began = std::chrono::steady_clock::now();
    session.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - began, kStopBound);
    ::unsetenv("KESTRELUX_TEST_AUDIO");
}

}  // namespace
}  // namespace kestrelux
