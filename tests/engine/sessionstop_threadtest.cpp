// The session's stop does not wait for a server: every output's stop begins at once, so that the
// outputs give their servers up together, and they finish on a thread of their own.
#include "engine/silentaudioinput.h"
#include "engine/streamsession.h"
#include "tests/output/heldsink.h"
#include "tests/support/nowaitclock.h"
#include "tests/support/peerprocess.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/statusrecorder.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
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

// Bounds only a failure: a stop that waits for a login the test never lets go.
constexpr auto kHangBound = 60s;

bool noListenerPolls(int, const ServerAddress&, int, const std::string&, const std::string&, int64_t,
                     ListenerCount&, Message&, const StatsCredentials&)
{
    return false;
}

// Three logins that hang in the sink until the test lets them go: the session's stop gives each up
// before it returns and waits for none of them; each output then ends with the one login it began.
TEST(SessionStop, StopGivesUpEveryHeldLoginAtOnceAndWaitsForNone)
{
    const auto sinks = std::make_shared<qwtest::SinkControl>();
    sinks->holdConnects(true);
    qwtest::StatusRecorder recorder;  // outlives the session, which reports until it is gone
    StreamSession session;
    StreamOutput::Options options;
    options.fetchListeners = noListenerPolls;
    options.makeSink = [sinks](int) { return std::make_unique<qwtest::HeldSink>(sinks); };
    session.setOutputOptions(options);
    StreamSession::Config sessionConfig;
    sessionConfig.makeInput = [] { return std::make_unique<SilentAudioInput>(true); };
    ASSERT_TRUE(
        session.start(sessionConfig, [&](const std::string& id, StreamStatus status, const Message& message) {
            recorder.add(id, status, message);
        }));
    for (int i = 0; i < 3; ++i) {
        StreamOutput::Config config;
        config.format = kFormatMp3;
        config.sendTitles = false;
        ASSERT_TRUE(session.startStream("out" + std::to_string(i), config));
    }
    ASSERT_TRUE(sinks->waitFor([](const qwtest::SinkControl& c) { return c.heldLocked() == 3; }));

    std::thread::id stopper;
    auto stopped = std::async(std::launch::async, [&] {
        stopper = std::this_thread::get_id();
        session.stop();
    });
    const bool returned = stopped.wait_for(kHangBound) == std::future_status::ready;
    EXPECT_EQ(sinks->held(), 3) << "a held login ended before the test let it go";
    sinks->letGo();  // also lets a stop that waits for the logins end
    stopped.wait();
    ASSERT_TRUE(returned) << "the session's stop waits for a server";
    EXPECT_EQ(sinks->sinksAbortedOn(stopper), 3) << "every login is given up as the stop begins";

    ASSERT_TRUE(qwtest::waitUntil([&] { return session.outputsStopping() == 0; }, kHangBound));
    EXPECT_EQ(sinks->connectCalls(), 3) << "an output tried to log in again";
    size_t stoppedReports = 0;
    for (const auto& report : recorder.reports())
        if (report.status == StreamStatus::Stopped && report.text == "Stream stopped.") ++stoppedReports;
    EXPECT_EQ(stoppedReports, 3u);
}

// Answers the login; then, until held is cleared, reads nothing (the client's sends stall), and
// afterwards reads until the client hangs up, with a larger window, so that what was queued meanwhile
// passes in a few round trips even on a loaded machine.
void loginThenHold(int fd, std::stop_token stop, const std::atomic<bool>& held)
{
    qwtest::readUntil(fd, "\r\n\r\n");
    qwtest::writeAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
    while (held.load() && !stop.stop_requested())
        ::poll(nullptr, 0, 10);
    const int window = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    std::vector<char> buffer(1 << 16);
    while (!stop.stop_requested()) {
        pollfd peer{fd, POLLIN, 0};
        if (::poll(&peer, 1, 20) > 0 && ::recv(fd, buffer.data(), buffer.size(), 0) <= 0) return;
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
    config.encoder.bitrateKbps = 128;  // the smallest queue: the old output's stop passes it on quickly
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
    // Until the queue overflows: it then holds several times what the kernel's buffers take on both
    // ends, so the old output cannot finish its stop before the server reads again.
    ASSERT_TRUE(
        recorder.waitFor([&](const auto&) { return session.outputStats().front().second.bytesDropped > 0; }));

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
