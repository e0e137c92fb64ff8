// A stop waits for one sink call at most: the call under way when it begins. Whatever the server
// does, the connection is given up once the grace period for passing the queued audio on has run out;
// the stop then says that audio was left unsent, never that the connection was lost.
#include "output/streamoutput.h"
#include "tests/output/heldsink.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/statusrecorder.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>

using namespace kestrelux;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint16_t kChannels = 2;
constexpr size_t kBlockFrames = 1152;
// The time-outs of the sink: a stop that waited for them would take a minute.
constexpr int64_t kLongTimeoutMs = 60000;
// stop gives the server 1.5 s; the bound is half the sink's time-outs, so that only a stop that
// waits for them fails it, however slowly a loaded machine runs.
constexpr auto kStopBound = 30s;
// Bounds only a failure: a stop that waits for a call the test never lets go.
constexpr auto kHangBound = 60s;

bool noListenerPolls(int, const ServerAddress&, int, const std::string&, const std::string&, int64_t,
                     ListenerCount&, Message&, const StatsCredentials&)
{
    return false;
}

StreamOutput::Config sourceConfig(uint16_t port)
{
    StreamOutput::Config config;
    config.format = kFormatMp3;
    config.encoder.sampleRate = kRate;
    config.encoder.channels = kChannels;
    config.encoder.bitrateKbps = 320;
    config.inputSampleRate = kRate;
    config.inputChannels = kChannels;
    config.sink.address.host = "127.0.0.1";
    config.sink.address.port = port;
    config.sink.address.path = "/live";
    config.sink.address.user = "source";
    config.sink.address.password = "secret";
    config.sink.connectTimeoutMs = kLongTimeoutMs;
    config.sink.sendTimeoutMs = kLongTimeoutMs;
    config.sendTitles = false;
    return config;
}

void pushTone(StreamOutput& output, size_t blocks)
{
    std::vector<float> block(kBlockFrames * kChannels);
    for (size_t b = 0; b < blocks; ++b) {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = 0.5f * std::sin(static_cast<float>(b * block.size() + i) * 0.05f);
        output.pushAudio(block.data(), block.data(), kBlockFrames, false);
    }
}

// What the stop of an output whose server stopped taking its audio says besides "Stream stopped.".
constexpr const char* kUnsentNote =
    "The server stopped taking audio: the connection was given up, and the audio still queued was not sent.";

struct StopCase {
    const char* name;
    qwtest::ScriptedServer::Handler server;
    StreamStatus waitFor;  // before stop
    std::vector<std::string> stopReports;  // what the stop reports: never a lost connection
};

TEST(StreamOutputStop, AServerThatHoldsUpTheLoginOrTheAudioIsGivenUpLongBeforeTheSinksTimeOuts)
{
    const auto silent = [](int, std::stop_token stop) { qwtest::holdUntilStopped(stop); };
    const auto answersSlowly = [](int fd, std::stop_token stop) {
        qwtest::readUntil(fd, "\r\n\r\n");
        const std::string answer = "HTTP/1.0 200 OK\r\nServer: x";
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        for (size_t i = 0; qwtest::writeAll(fd, answer.substr(i % answer.size(), 1)); ++i)
            if (wake.wait_for(lock, stop, 200ms, [] { return false; }) || stop.stop_requested()) return;
    };
    const auto stopsReading = [](int fd, std::stop_token stop) {
        qwtest::readUntil(fd, "\r\n\r\n");
        qwtest::writeAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
        qwtest::holdUntilStopped(stop);
    };
    const StopCase cases[] = {
        {"no answer to the login", silent, StreamStatus::Connecting, {"Stream stopped."}},
        {"the login answer dripped", answersSlowly, StreamStatus::Connecting, {"Stream stopped."}},
        {"audio no longer read", stopsReading, StreamStatus::Streaming, {kUnsentNote, "Stream stopped."}},
    };
    for (const StopCase& c : cases) {
        qwtest::ScriptedServer server;
        // a small receive buffer: the queue holds far more than the connection can take
        ASSERT_TRUE(server.start(c.server, 16, 4096)) << c.name;
        qwtest::StatusRecorder recorder;
        StreamOutput output("radio", [&](StreamStatus s, const Message& m) { recorder.add("radio", s, m); },
                            {{}, {}, {}, noListenerPolls, {}});
        ASSERT_TRUE(output.start(sourceConfig(server.port()), 4000ms, nullptr)) << c.name;
        ASSERT_TRUE(recorder.waitForStatus("radio", c.waitFor)) << c.name;
        if (c.waitFor == StreamStatus::Streaming) {
            // Until the queue overflows: it then holds several times what the kernel's buffers take
            // on both ends, so the audio still queued at the stop cannot all be sent.
            ASSERT_TRUE(recorder.waitFor([&](const auto&) {
                pushTone(output, 50);
                return output.stats().bytesDropped > 0;
            })) << c.name;
        } else {
            ASSERT_TRUE(recorder.waitFor([&](const auto&) { return server.connectionsAccepted() > 0; }))
                << c.name;
        }
        const size_t reportsBefore = recorder.reports().size();
        const auto stopBegan = std::chrono::steady_clock::now();
        output.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - stopBegan, kStopBound) << c.name;
        EXPECT_EQ(output.status(), StreamStatus::Stopped) << c.name;
        std::vector<std::string> stopReports;
        const auto reports = recorder.reports();
        for (size_t i = reportsBefore; i < reports.size(); ++i)
            stopReports.push_back(reports[i].text);
        EXPECT_EQ(stopReports, c.stopReports) << c.name;
        server.stop();
    }
}

// The sender sits in a send that takes nothing (a server that stopped reading) while more audio is
// queued: the stop waits for that one call to return and then ends, without a second send and
// without waiting for the queue to drain.
TEST(StreamOutputStop, StopWaitsForTheOneSendUnderWayAndNeitherForMoreSendsNorForTheQueue)
{
    const auto sinks = std::make_shared<qwtest::SinkControl>();
    qwtest::StatusRecorder recorder;
    std::atomic<int> heldAtStopped{-1};
    StreamOutput output(
        "radio",
        [&](StreamStatus s, const Message& m) {
            if (s == StreamStatus::Stopped) heldAtStopped = sinks->held();
            recorder.add("radio", s, m);
        },
        {{}, {}, [sinks](int) { return std::make_unique<qwtest::HeldSink>(sinks); }, noListenerPolls, {}});
    ASSERT_TRUE(output.start(sourceConfig(1), 4000ms, nullptr));
    ASSERT_TRUE(recorder.waitForStatus("radio", StreamStatus::Streaming));
    ASSERT_TRUE(recorder.waitFor([&](const auto&) {
        pushTone(output, 5);
        return output.stats().bytesSent > 0;
    }));

    sinks->holdSends(true);
    ASSERT_TRUE(recorder.waitFor([&](const auto&) {
        pushTone(output, 5);
        return sinks->held() == 1;
    })) << "the sender should be inside a send";
    const int sendsAtHold = sinks->sendCalls();
    pushTone(output, 50);  // queued behind the held send
    const uint64_t droppedBefore = output.stats().bytesDropped;

    output.beginStop();  // so that the send, once let go, returns into a stop
    auto stopped = std::async(std::launch::async, [&] { output.stop(); });
    sinks->letGo();
    const bool returned = stopped.wait_for(kHangBound) == std::future_status::ready;
    if (!returned) {  // let every later call go so that the test can end
        sinks->holdSends(false);
        sinks->letGo();
    }
    stopped.wait();
    ASSERT_TRUE(returned) << "the stop waits for more than the send under way";
    EXPECT_EQ(sinks->sendCalls(), sendsAtHold) << "the stop made the sender send again";
    EXPECT_EQ(heldAtStopped.load(), 0) << "stopped while the sender was still inside the send";
    EXPECT_GT(output.stats().bytesDropped, droppedBefore) << "the audio left in the queue counts as dropped";
    EXPECT_EQ(output.status(), StreamStatus::Stopped);
    EXPECT_EQ(recorder.reports().back().text, "Stream stopped.");
}

}  // namespace
