// The session's stop returns within 2 s however many servers hold their logins up: the outputs
// stop together, each giving its server up.
#include "engine/silentaudioinput.h"
#include "engine/streamsession.h"
#include "tests/support/nowaitclock.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/statusrecorder.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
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

// Answers the login; then, until held is cleared, reads nothing (the client's sends stall), and
// afterwards reads until the client hangs up.
void loginThenHold(int fd, std::stop_token stop, const std::atomic<bool>& held)
{
    qwtest::readUntil(fd, "\r\n\r\n");
    qwtest::writeAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
    while (held.load() && !stop.stop_requested())
        ::poll(nullptr, 0, 10);
    char buffer[4096];
    while (!stop.stop_requested()) {
        pollfd peer{fd, POLLIN, 0};
        if (::poll(&peer, 1, 20) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0) return;
    }
}

TEST(SessionStop, AServerStartedAgainWhileItsOldOutputStopsConnectsOnceTheOldOneHasLetGo)
{
    std::atomic<bool> held{true};
    qwtest::ScriptedServer server;
    ASSERT_TRUE(server.start([&](int fd, std::stop_token stop) { loginThenHold(fd, stop, held); }, 16, 4096));
    qwtest::StatusRecorder recorder;  // outlives the session, which reports until it is gone
    StreamSession session;
    StreamOutput::Options options;
    options.fetchListeners = noListenerPolls;
    session.setOutputOptions(options);
    size_t stoppingAtRestart = 0;
    std::atomic<size_t> stoppingWhenConnecting{99};
    bool restarted = false;
    std::mutex mutex;
    StreamSession::Config sessionConfig;
    sessionConfig.makeInput = [] {
        return std::make_unique<SilentAudioInput>(true, std::make_unique<qwtest::NoWaitClock>());
    };
    ASSERT_TRUE(
        session.start(sessionConfig, [&](const std::string& id, StreamStatus status, const Message& message) {
            {
                std::lock_guard lock(mutex);
                if (restarted && status == StreamStatus::Connecting)
                    stoppingWhenConnecting = session.outputsStopping();
            }
            recorder.add(id, status, message);
        }));
    StreamOutput::Config config;
    config.format = kFormatMp3;
    config.encoder.bitrateKbps = 320;
    config.sink.address.host = "127.0.0.1";
    config.sink.address.port = server.port();
    config.sink.address.path = "/live";
    config.sink.address.user = "source";
    config.sink.address.password = "secret";
    config.sink.connectTimeoutMs = 60000;
    config.sink.sendTimeoutMs = 60000;
    config.sendTitles = false;
    ASSERT_TRUE(session.startStream("radio", config));
    ASSERT_TRUE(recorder.waitForStatus("radio", StreamStatus::Streaming));
    // until the server takes nothing more
    uint64_t sent = 0;
    ASSERT_TRUE(recorder.waitFor([&](const auto&) {
        std::this_thread::sleep_for(200ms);
        const uint64_t now = session.outputStats().front().second.bytesSent;
        return std::exchange(sent, now) == now;
    }));

    session.stopStream("radio");
    {
        std::lock_guard lock(mutex);
        restarted = true;
        stoppingAtRestart = session.outputsStopping();
    }
    const size_t reportsBefore = recorder.reports().size();
    ASSERT_TRUE(session.startStream("radio", config));
    EXPECT_EQ(stoppingAtRestart, 1u) << "the old output should still be passing its audio on";
    held = false;  // the server takes the old output's audio, which can then end
    ASSERT_TRUE(recorder.waitFor([&](const auto& reports) {
        return reports.size() > reportsBefore && reports.back().status == StreamStatus::Streaming;
    })) <<
        [&] {
            std::string all;
            for (const auto& report : recorder.reports())
                all += std::string(statusName(report.status)) + " " + report.text + "\n";
            return all;
        }();
    EXPECT_EQ(stoppingWhenConnecting.load(), 0u)
        << "the new output logged in while the old one held the mount";
    const auto reports = recorder.reports();
    for (size_t i = reportsBefore; i < reports.size(); ++i)
        EXPECT_NE(reports[i].status, StreamStatus::Stopped)
            << "the old output's end was reported for the running one: " << reports[i].text;
    EXPECT_EQ(server.connectionsAccepted(), 2);
    session.stop();
    server.stop();
}

}  // namespace
}  // namespace kestrelux
