#include "output/streamoutput.h"
#include "tests/output/fakesink.h"
#include "tests/support/manualclock.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/statusrecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <sys/socket.h>

using namespace kestrelux;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint16_t kChannels = 2;
constexpr size_t kBlockFrames = 1152;

// An Icecast-like source endpoint written from the protocol: each connection follows the script
// for its index (read the request head, answer 200, then take audio, stop reading, or hang up).
class SourceServer {
public:
    enum class Script { HangUpAtOnce, Take, TakeThenHangUp, StopReading };

    explicit SourceServer(std::function<Script(int)> script) : m_script(std::move(script)) {}
    ~SourceServer() { m_server.stop(); }  // before the members its handler writes go
    SourceServer(const SourceServer&) = delete;
    SourceServer& operator=(const SourceServer&) = delete;

    bool start()
    {
        return m_server.start([this](int fd, std::stop_token stop) { handle(fd, stop); });
    }
    uint16_t port() const { return m_server.port(); }
    int connections() const { return m_server.connectionsAccepted(); }
    std::string received(size_t index)
    {
        std::lock_guard lock(m_mutex);
        return index < m_received.size() ? m_received[index] : std::string();
    }
    void stop() { m_server.stop(); }

    static constexpr size_t kHangUpAfterBytes = 20000;

private:
    void handle(int fd, std::stop_token stop)
    {
        size_t index = 0;
        {
            std::lock_guard lock(m_mutex);
            index = m_received.size();
            m_received.emplace_back();
        }
        const Script script = m_script(static_cast<int>(index));
        if (script == Script::HangUpAtOnce) return;
        qwtest::readUntil(fd, "\r\n\r\n");
        qwtest::writeAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
        if (script == Script::StopReading) {
            qwtest::holdUntilStopped(stop);
            return;
        }
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            std::lock_guard lock(m_mutex);
            m_received[index].append(buffer, static_cast<size_t>(n));
            if (script == Script::TakeThenHangUp && m_received[index].size() >= kHangUpAfterBytes) return;
        }
    }

    std::function<Script(int)> m_script;
    qwtest::ScriptedServer m_server;
    std::mutex m_mutex;
    std::vector<std::string> m_received;
};

// Plays the session's part: pushes a tone block after block from its own thread, faster than real
// time, as the raw block and (at a quarter of the level) as the session-processed block.
class Pump {
public:
    explicit Pump(StreamOutput& output, std::chrono::microseconds pause = 500us)
        : m_thread([&output, pause](std::stop_token stop) {
              std::vector<float> raw(kBlockFrames * kChannels);
              std::vector<float> processed(raw.size());
              uint64_t frame = 0;
              while (!stop.stop_requested()) {
                  for (size_t i = 0; i < kBlockFrames; ++i, ++frame) {
                      const float v = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * frame / kRate);
                      for (uint16_t c = 0; c < kChannels; ++c) {
                          raw[i * kChannels + c] = v;
                          processed[i * kChannels + c] = v / 4;
                      }
                  }
                  output.pushAudio(raw.data(), processed.data(), kBlockFrames, true);
                  std::this_thread::sleep_for(pause);
              }
          })
    {}

private:
    std::jthread m_thread;
};

// The scripted servers count connections: a listener poll must not add one.
bool noListenerPolls(int, const ServerAddress&, int, const std::string&, const std::string&, int64_t,
                     ListenerCount&, Message&, const StatsCredentials&)
{
    return false;
}

StreamOutput::Config sourceConfig(uint16_t port, int format = kFormatMp3)
{
    StreamOutput::Config config;
    config.format = format;
    config.encoder.sampleRate = kRate;
    config.encoder.channels = kChannels;
    config.inputSampleRate = kRate;
    config.inputChannels = kChannels;
    config.sink.address.host = "127.0.0.1";
    config.sink.address.port = port;
    config.sink.address.path = "/live";
    config.sink.address.user = "source";
    config.sink.address.password = "secret";
    config.sink.connectTimeoutMs = 2000;
    config.sink.sendTimeoutMs = 2000;
    return config;
}

struct Seen {
    StreamStatus status;
    std::string text;
};

std::vector<Seen> seen(const qwtest::StatusRecorder& recorder)
{
    std::vector<Seen> out;
    for (const auto& r : recorder.reports())
        out.push_back({r.status, r.text});
    return out;
}

// "Retrying in N s (reason)": N, or -1 when the text has another form.
int retrySeconds(const std::string& text, std::string* reason = nullptr)
{
    static const std::regex pattern("^Retrying in ([0-9]+) s(?: \\((.+)\\))?$");
    std::smatch match;
    if (!std::regex_match(text, match, pattern)) return -1;
    if (reason) *reason = match[2];
    return std::stoi(match[1]);
}

// A sink that connects when the test lets it and, once told to, takes nothing more while still
// connected: a server that stopped reading, seen through sends that time out.
class GateSink final : public qwtest::FakeSink {
public:
    struct Control {
        std::mutex mutex;
        std::condition_variable changed;
        bool mayConnect = false;
        std::atomic<bool> stalled{false};
        std::atomic<int> sendCalls{0};
        int connectCalls = 0;  // guarded by mutex
    };

    explicit GateSink(std::shared_ptr<Control> control) : m_control(std::move(control)) {}

    bool connect(const SinkConfig&) override
    {
        std::unique_lock lock(m_control->mutex);
        ++m_control->connectCalls;
        m_control->changed.notify_all();
        m_control->changed.wait(lock, [&] { return m_control->mayConnect; });
        m_state = SinkState::Connected;
        return true;
    }
    size_t send(const char*, size_t length) override
    {
        m_control->sendCalls.fetch_add(1);
        return m_control->stalled.load() ? 0 : length;
    }
    bool updateTitle(const SinkConfig&, const StreamMetadata&, Message&) override { return false; }
    bool supportsTitles() const override { return false; }
    const char* typeName() const override { return "Gate"; }

private:
    std::shared_ptr<Control> m_control;
};

// The names of this process's threads.
std::vector<std::string> threadNames()
{
    std::vector<std::string> names;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return names;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::string comm;
        std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), comm);
        names.push_back(comm);
    }
    ::closedir(tasks);
    return names;
}

}  // namespace

TEST(StreamOutputSender, EachSenderThreadIsNamedAfterItsServer)
{
    auto control = std::make_shared<GateSink::Control>();
    const auto letConnect = [&] {
        {
            std::lock_guard lock(control->mutex);
            control->mayConnect = true;
        }
        control->changed.notify_all();
    };
    std::vector<std::unique_ptr<StreamOutput>> outputs;
    // Lets the senders go before the outputs are destroyed, also after a failed assertion: a sender
    // held in connect would never end.
    struct Release {
        std::function<void()> run;
        ~Release() { run(); }
    } const release{letConnect};
    for (const char* name : {"radio", "Klassik Caf\xC3\xA9"}) {
        outputs.push_back(std::make_unique<StreamOutput>(
            name, [](StreamStatus, const Message&) {},
            StreamOutput::Options{{}, {}, [control](int) { return std::make_unique<GateSink>(control); },
                                  noListenerPolls, {}}));
        ASSERT_TRUE(outputs.back()->start(sourceConfig(1), 4000ms, nullptr));
    }
    {
        std::unique_lock lock(control->mutex);
        ASSERT_TRUE(control->changed.wait_for(lock, 10s, [&] { return control->connectCalls == 2; }));
    }
    // Both senders now wait inside connect, named since they began.
    const std::vector<std::string> names = threadNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "qw-radio"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "qw-Klassik Caf"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "qw-sender"), 0);
    letConnect();
    for (auto& output : outputs)
        output->stop();
}

TEST(StreamOutputSender, FirstFailureIsRetriedOnceSilentlyThenBacksOffUntilTheAttemptsRunOut)
{
    SourceServer server([](int) { return SourceServer::Script::HangUpAtOnce; });
    ASSERT_TRUE(server.start());
    qwtest::ManualClock clock;
    qwtest::StatusRecorder recorder([&] { return clock.nowMs(); });
    StreamOutput output("radio", [&](StreamStatus s, const Message& m) { recorder.add("radio", s, m); },
                        {[&] { return clock.now(); }, 7u, {}, noListenerPolls, {}});
    StreamOutput::Config config = sourceConfig(server.port());
    config.retry.maxAttempts = 3;
    clock.run(50ms);
    ASSERT_TRUE(output.start(config, 4000ms, nullptr));
    ASSERT_TRUE(recorder.waitForStatus("radio", StreamStatus::Failed));
    clock.pause();

    const auto reports = recorder.reports();
    const std::string connecting = "Connecting to 127.0.0.1:" + std::to_string(server.port()) + "/live";
    ASSERT_EQ(reports.size(), 8u);
    // one Connecting for the first attempt and its silent repetition 1 s later
    EXPECT_EQ(reports[0].status, StreamStatus::Connecting);
    EXPECT_EQ(reports[0].text, connecting);
    EXPECT_GE(reports[1].clockMs - reports[0].clockMs, 1000);
    const int bands[][2] = {{1, 2}, {2, 3}, {4, 5}};  // 1, 2 and 4 s, each within 20 %, rounded up
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto& wait = reports[1 + 2 * attempt];
        const auto& again = reports[2 + 2 * attempt];
        std::string reason;
        EXPECT_EQ(wait.status, StreamStatus::Reconnecting);
        const int seconds = retrySeconds(wait.text, &reason);
        EXPECT_GE(seconds, bands[attempt][0]) << wait.text;
        EXPECT_LE(seconds, bands[attempt][1]) << wait.text;
        EXPECT_FALSE(reason.empty()) << "the sink's failure travels with the wait: " << wait.text;
        EXPECT_EQ(again.status, StreamStatus::Connecting);
        EXPECT_EQ(again.text, connecting);
        EXPECT_GE(again.clockMs - wait.clockMs, int64_t{seconds - 1} * 1000);
    }
    EXPECT_EQ(reports[7].text, "Still no connection after 3 attempts.");
    EXPECT_EQ(server.connections(), 5);  // the first, its repetition, three after waits
    EXPECT_EQ(output.stats().reconnects, 3);
    output.stop();
    EXPECT_EQ(recorder.reports().back().text, "Stream stopped.");
}

TEST(StreamOutputSender, ADroppedConnectionReconnectsFromTheFirstDelayWithFreshStreamHeaders)
{
    SourceServer server([](int index) {
        return index == 0 ? SourceServer::Script::TakeThenHangUp : SourceServer::Script::Take;
    });
    ASSERT_TRUE(server.start());
    qwtest::ManualClock clock;
    qwtest::StatusRecorder recorder;
    StreamOutput output("radio", [&](StreamStatus s, const Message& m) { recorder.add("radio", s, m); },
                        {[&] { return clock.now(); }, 11u, {}, noListenerPolls, {}});
    StreamOutput::Config config = sourceConfig(server.port(), kFormatOpus);
    config.encoder.bitrateKbps = 96;
    clock.run(20ms);
    ASSERT_TRUE(output.start(config, 4000ms, nullptr));
    {
        Pump pump(output);
        ASSERT_TRUE(recorder.waitForStatus("radio", StreamStatus::Streaming, 2));
        ASSERT_TRUE(recorder.waitFor([&](const auto&) { return server.received(1).size() > 4000; }));
    }
    clock.pause();
    output.stop();

    const auto reports = seen(recorder);
    ASSERT_EQ(reports.size(), 7u);
    const std::string connecting = "Connecting to 127.0.0.1:" + std::to_string(server.port()) + "/live";
    EXPECT_EQ(reports[0].text, connecting);
    EXPECT_EQ(reports[1].status, StreamStatus::Streaming);
    EXPECT_EQ(reports[1].text, "Connected to Icecast 2");
    EXPECT_EQ(reports[2].status, StreamStatus::Reconnecting);
    EXPECT_FALSE(reports[2].text.empty());
    std::string reason;
    EXPECT_EQ(reports[3].status, StreamStatus::Reconnecting);
    const int seconds = retrySeconds(reports[3].text, &reason);
    EXPECT_TRUE(seconds == 1 || seconds == 2) << reports[3].text;
    EXPECT_EQ(reason, reports[2].text);
    EXPECT_EQ(reports[4].text, connecting);
    EXPECT_EQ(reports[5].status, StreamStatus::Streaming);
    EXPECT_EQ(reports[6].status, StreamStatus::Stopped);
    EXPECT_EQ(reports[6].text, "Stream stopped.");
    EXPECT_EQ(output.stats().reconnects, 1);

    // each connection starts a stream of its own: Ogg page with the Opus head first
    for (size_t connection = 0; connection < 2; ++connection) {
        const std::string audio = server.received(connection);
        ASSERT_GT(audio.size(), 36u);
        EXPECT_EQ(audio.substr(0, 4), "OggS") << connection;
        EXPECT_EQ(audio.substr(28, 8), "OpusHead") << connection;
    }
}

TEST(StreamOutputSender, AServerThatStopsReadingLeadsToReconnectingWithinTheSendTimeout)
{
    SourceServer server([](int index) {
        return index == 0 ? SourceServer::Script::StopReading : SourceServer::Script::HangUpAtOnce;
    });
    ASSERT_TRUE(server.start());
    qwtest::StatusRecorder recorder;
    // The retry wait runs on a clock that stands still: only stop can end it.
    const auto clock = std::make_shared<qwtest::ManualClock>();
    StreamOutput output("radio", [&](StreamStatus s, const Message& m) { recorder.add("radio", s, m); },
                        {[clock] { return clock->now(); }, {}, {}, noListenerPolls, {}});
    StreamOutput::Config config = sourceConfig(server.port());
    config.sink.sendTimeoutMs = 1000;
    ASSERT_TRUE(output.start(config, 4000ms, nullptr));
    ASSERT_TRUE(recorder.waitForStatus("radio", StreamStatus::Streaming));
    auto lastProgress = std::chrono::steady_clock::now();
    {
        Pump pump(output, 0us);
        uint64_t lastSent = 0;
        // polls the byte count every 10 ms to see when the server stopped taking audio
        const auto giveUp = std::chrono::steady_clock::now() + 120s;
        while (!recorder.waitForStatus("radio", StreamStatus::Reconnecting, 1, 10ms) &&
               std::chrono::steady_clock::now() < giveUp) {
            const uint64_t sent = output.stats().bytesSent;
            if (sent != lastSent) {
                lastSent = sent;
                lastProgress = std::chrono::steady_clock::now();
            }
        }
    }
    const auto noticed = std::chrono::steady_clock::now();
    ASSERT_TRUE(recorder.waitForStatus("radio", StreamStatus::Reconnecting, 1, 0ms));
    // Without the send time-out the kernel holds a stalled connection for many minutes; the bound
    // is far from both that and the 1 s time-out, so that only the fault fails it.
    EXPECT_LT(noticed - lastProgress, 30s) << "a 1 s send time-out should end the stalled connection";

    // A stop that waited for the retry would never end: the clock stands still.
    const auto stopStarted = std::chrono::steady_clock::now();
    output.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopStarted, 30s);
}

TEST(StreamOutputSender, StopWithAStalledServerEndsAtTheFirstSendThatTakesNothing)
{
    auto control = std::make_shared<GateSink::Control>();
    qwtest::StatusRecorder recorder;
    StreamOutput output(
        "radio", [&](StreamStatus s, const Message& m) { recorder.add("radio", s, m); },
        {{}, {}, [control](int) { return std::make_unique<GateSink>(control); }, noListenerPolls, {}});
    ASSERT_TRUE(output.start(sourceConfig(1), 4000ms, nullptr));
    {
        Pump pump(output, 0us);
        // until the connection is up nothing is encoded: every frame is counted as discarded
        ASSERT_TRUE(recorder.waitFor(
            [&](const auto&) { return output.stats().framesDiscarded >= 20 * kBlockFrames; }));
        EXPECT_EQ(output.stats().bytesSent, 0u);
        {
            std::lock_guard lock(control->mutex);
            control->mayConnect = true;
        }
        control->changed.notify_all();
        ASSERT_TRUE(recorder.waitForStatus("radio", StreamStatus::Streaming));
        ASSERT_TRUE(recorder.waitFor([&](const auto&) { return output.stats().bytesSent > 10000; }));
        control->stalled = true;
        ASSERT_TRUE(recorder.waitFor([&](const auto&) { return output.stats().bytesDropped > 0; }));
    }
    const uint64_t discarded = output.stats().framesDiscarded;
    EXPECT_EQ(discarded % kBlockFrames, 0u);
    const uint64_t droppedBefore = output.stats().bytesDropped;
    // Until the stop flag is up the sender keeps trying the stalled server every few milliseconds.
    output.beginStop();
    const int callsBefore = control->sendCalls.load();
    output.stop();
    // the queue held about 256 KiB in hundreds of chunks; waiting out each would take minutes: at
    // most the send under way when the flag went up and the first one after it
    EXPECT_LE(control->sendCalls.load() - callsBefore, 2);
    EXPECT_GT(output.stats().bytesDropped, droppedBefore + 200000) << "the unsent queue counts as dropped";
    EXPECT_EQ(output.stats().framesDiscarded, discarded);
    EXPECT_EQ(recorder.reports().back().text, "Stream stopped.");
}
