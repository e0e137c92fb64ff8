/*
 * Drives StreamOutput's background workers through scripted fakes. A sink's updateTitle blocks on
 * a gate and then pops one scripted error per call. A fetchListeners hook records the manual-clock
 * time and stats target of each poll, may block until the test allows an answer, and then pops one
 * scripted count. Every hook shares a single Script through a shared_ptr, guarded by its mutex and
 * signalled through its condition variable, so the test thread can wait with waitFor until a
 * worker has made progress. The tests cover poll timing and stopping, title delivery and
 * reporting, a worker outliving its output, and the Shoutcast 2 image loader's checks.
 */
#include "output/shoutcast2image.h"
#include "output/streamoutput.h"
#include "tests/output/fakesink.h"
#include "tests/support/manualclock.h"
#include "tests/support/statusrecorder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <deque>

using namespace kestrelux;
using namespace std::chrono_literals;

namespace {

// Shared with the sinks and with the detached workers, so it outlives whatever the test drops.
struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    bool titleGateOpen = true;
    std::deque<std::string> titleErrors;  // one per updateTitle call; "" = accepted; empty = accepted
    std::vector<std::string> titles;      // as delivered
    int titleCallsStarted = 0;            // updateTitle calls that reached the gate
    std::deque<std::optional<ListenerCount>> counts;
    // fetchListeners waits while the number of recorded polls is above this value. With 1, the
    // first poll is answered and the second blocks; SIZE_MAX never blocks.
    size_t pollsAnswerable = SIZE_MAX;  // a later poll waits here until the test allows its answer
    std::vector<int64_t> pollClockMs;
    std::vector<std::string> pollTargets;  // "service name clientId secret apiKey" of each poll
    int workersEnded = 0;
    qwtest::ManualClock clock;

    template <typename Pred> bool waitFor(Pred pred)
    {
        std::unique_lock lock(mutex);
        // Returns the predicate's value, so a timeout yields false, which the callers turn into an
        // assertion failure.
        return changed.wait_for(lock, 60s, pred);  // bounds a failure only
    }
};

class ScriptedSink final : public qwtest::FakeSink {
public:
    ScriptedSink(std::shared_ptr<Script> script, bool titles) : m_script(std::move(script)), m_titles(titles)
    {}

    // The call is counted and announced before the gate, so a test can tell that a thread is
    // inside this call even while the gate holds it. The mutex is held throughout, except while
    // waiting.
    bool updateTitle(const SinkConfig& config, const StreamMetadata& metadata, Message& error) override
    {
        std::unique_lock lock(m_script->mutex);
        ++m_script->titleCallsStarted;
        m_script->changed.notify_all();
        m_script->changed.wait(lock, [&] { return m_script->titleGateOpen; });
        // The config handed to title updates must carry connect and send timeouts of at most 3000
        // ms.
        EXPECT_LE(config.connectTimeoutMs, 3000);
        EXPECT_LE(config.sendTimeoutMs, 3000);
        m_script->titles.push_back(metadata.artist + " - " + metadata.title);
        std::string failure;
        // Once the scripted errors run out, every further call is accepted.
        if (!m_script->titleErrors.empty()) {
            failure = m_script->titleErrors.front();
            m_script->titleErrors.pop_front();
        }
        m_script->changed.notify_all();
        if (failure.empty()) return true;
        error = Message::fromText(failure);
        return false;
    }
    bool supportsTitles() const override { return m_titles; }
    const char* typeName() const override { return "Scripted"; }

private:
    std::shared_ptr<Script> m_script;
    bool m_titles;
};

// Each hook captures the shared_ptr, so the Script stays alive for as long as any worker still
// holds a copy of a hook.
StreamOutput::Options scriptedOptions(const std::shared_ptr<Script>& script, bool titles)
{
    StreamOutput::Options options;
    options.clock = [script] { return script->clock.now(); };
    options.makeSink = [script, titles](int) { return std::make_unique<ScriptedSink>(script, titles); };
    options.fetchListeners = [script](int, const ServerAddress&, int, const std::string& service,
                                      const std::string& name, int64_t, ListenerCount& result, Message& error,
                                      const StatsCredentials& credentials) {
        std::unique_lock lock(script->mutex);
        script->pollClockMs.push_back(script->clock.nowMs());
        // Joins the service, name and all three credentials with spaces, so one string comparison
        // checks what a poll asked for.
        script->pollTargets.push_back(service + " " + name + " " + credentials.twitchClientId + " " +
                                      credentials.twitchClientSecret + " " + credentials.youtubeApiKey);
        script->changed.notify_all();
        // The poll is recorded before this wait, so it is counted in pollClockMs.size(). With
        // pollsAnswerable at 1, the second poll makes the size 2 and waits.
        script->changed.wait(lock, [&] { return script->pollClockMs.size() <= script->pollsAnswerable; });
        std::optional<ListenerCount> next;
        if (!script->counts.empty()) {
            next = script->counts.front();
            script->counts.pop_front();
        }
        script->changed.notify_all();
        // An empty queue or a nullopt entry both make the poll fail with "no listener count".
        if (next)
            result = *next;
        else
            error = Message(KX_MSG("no listener count"));
        return next.has_value();
    };
    options.workerEnded = [script] {
        std::lock_guard lock(script->mutex);
        ++script->workersEnded;
        script->changed.notify_all();
    };
    return options;
}

// The smallest config the output accepts in these tests: 48 kHz stereo to a local address.
StreamOutput::Config outputConfig()
{
    StreamOutput::Config config;
    config.encoder.sampleRate = 48000;
    config.encoder.channels = 2;
    config.sink.address.host = "127.0.0.1";
    config.sink.address.port = 8000;
    return config;
}

TEST(StreamOutputWorkers, ListenerCountIsPolledFiveSecondsAfterConnectThenEveryThirtySeconds)
{
    auto script = std::make_shared<Script>();
    // The first poll reports 7 listeners with a peak of 12; the second poll fails.
    script->counts = {ListenerCount{7, 12}, std::nullopt};
    script->pollsAnswerable = 1;  // the first count stays while the test reads it
    qwtest::StatusRecorder recorder;
    auto output = std::make_unique<StreamOutput>(
        "radio", [&](StreamStatus s, const Message& m) { recorder.add("radio", s, m); },
        scriptedOptions(script, false));
    // Before any poll, the listener count reads -1.
    EXPECT_EQ(output->stats().listeners, -1);
    StreamOutput::Config config = outputConfig();
    config.statsService = "twitch";
    config.statsName = "channel";
    config.statsCredentials = {"client-id", "client-secret", "api-key"};
    ASSERT_TRUE(output->start(config, 4000ms, nullptr));
    ASSERT_TRUE(recorder.waitForStatus("radio", StreamStatus::Streaming));
    const int64_t connectedMs = script->clock.nowMs();

    // The clock runs fast on its own; the poll times it records show the waits.
    script->clock.run(20ms);
    // The first poll is answered and the second then blocks, so the count of 7 holds still while
    // it is read.
    ASSERT_TRUE(recorder.waitFor([&](const auto&) { return output->stats().listeners == 7; }));
    auto stats = output->stats();
    EXPECT_EQ(stats.peakListeners, 12);
    EXPECT_TRUE(stats.listenerNote.isEmpty());
    {
        std::lock_guard lock(script->mutex);
        // Releases the second poll, whose failure turns both counts back to -1 and sets the note.
        script->pollsAnswerable = SIZE_MAX;
        script->changed.notify_all();
    }
    ASSERT_TRUE(recorder.waitFor([&](const auto&) { return output->stats().listeners == -1; }));
    // Pausing the clock stops more polls from arriving while the recorded times are checked.
    script->clock.pause();
    stats = output->stats();
    EXPECT_EQ(stats.peakListeners, -1);
    EXPECT_EQ(stats.listenerNote.render(), "no listener count");
    {
        std::lock_guard lock(script->mutex);
        ASSERT_GE(script->pollClockMs.size(), 2u);
        // The first poll comes at least 5000 ms after connecting, and the next one at least 30000
        // ms after that.
        EXPECT_GE(script->pollClockMs[0], connectedMs + 5000);
        EXPECT_GE(script->pollClockMs[1], script->pollClockMs[0] + 30000);
        EXPECT_EQ(script->pollTargets[0], "twitch channel client-id client-secret api-key");
    }

    // Stopping ends the worker; the clock moving on afterwards asks nothing more.
    output->stop();
    EXPECT_EQ(output->stats().listeners, -1);
    ASSERT_TRUE(script->waitFor([&] { return script->workersEnded == 1; }));
    size_t polls = 0;
    {
        std::lock_guard lock(script->mutex);
        polls = script->pollClockMs.size();
    }
    // If the worker were still running, two minutes would cover several poll intervals.
    script->clock.advance(120000ms);
    output.reset();
    std::lock_guard lock(script->mutex);
    EXPECT_EQ(script->pollClockMs.size(), polls);
}

TEST(StreamOutputWorkers, TitlesGoOutAtConnectAndOnEachChangeAndOnlyNewOutcomesAreReported)
{
    auto script = std::make_shared<Script>();
    // One is accepted, Two to Four are refused, and Five is accepted again. Only the changes
    // should be reported, so there are three reports rather than five.
    script->titleErrors = {"", "refused", "refused", "refused", ""};
    qwtest::StatusRecorder recorder;
    StreamOutput output(
        "radio", [&](StreamStatus s, const Message& m) { recorder.add("radio", s, m); },
        scriptedOptions(script, true));
    const StreamMetadata first{"Artist", "One", "", "", ""};
    ASSERT_TRUE(output.start(outputConfig(), 4000ms, &first));
    // The title given before the connection goes out as soon as it is made, with nothing queued.
    ASSERT_TRUE(script->waitFor([&] { return script->titles.size() == 1; }));
    // Each change is awaited before the next one is set, so no two titles merge into a single
    // delivery.
    for (const std::string title : {"Two", "Three", "Four", "Five"}) {
        const size_t before = script->titles.size();
        output.setMetadata({"Artist", title, "", "", ""});
        ASSERT_TRUE(script->waitFor([&] { return script->titles.size() == before + 1; }));
    }
    // Reports come after the deliveries, so the test waits for the second success report before
    // stopping.
    ASSERT_TRUE(recorder.waitFor([](const auto& reports) {
        return std::count_if(reports.begin(), reports.end(),
                             [](const auto& r) { return r.text == "Titles arrive at the server."; }) == 2;
    }));
    output.stop();
    std::vector<std::string> titleReports;
    for (const auto& report : recorder.reports())
        if (report.text.find("Title") != std::string::npos) titleReports.push_back(report.text);
    EXPECT_EQ(titleReports,
              (std::vector<std::string>{"Titles arrive at the server.", "Title not accepted: refused.",
                                        "Titles arrive at the server."}));
    std::lock_guard lock(script->mutex);
    EXPECT_EQ(script->titles, (std::vector<std::string>{"Artist - One", "Artist - Two", "Artist - Three",
                                                        "Artist - Four", "Artist - Five"}));
}

TEST(StreamOutputWorkers, AWorkerInsideARequestOutlivesItsOutputWithoutTouchingIt)
{
    auto script = std::make_shared<Script>();
    // With the gate closed, the title thread stays blocked inside updateTitle until the test opens
    // it.
    script->titleGateOpen = false;
    script->titleErrors = {"refused"};
    // The recorder is held by the callback through a shared_ptr, so any copy of the callback still
    // points to a live recorder.
    auto recorder = std::make_shared<qwtest::StatusRecorder>();
    auto output = std::make_unique<StreamOutput>(
        "radio", [recorder](StreamStatus s, const Message& m) { recorder->add("radio", s, m); },
        scriptedOptions(script, true));
    const StreamMetadata title{"Artist", "Held", "", "", ""};
    ASSERT_TRUE(output->start(outputConfig(), 4000ms, &title));
    ASSERT_TRUE(recorder->waitForStatus("radio", StreamStatus::Streaming));
    // Until the title thread is inside updateTitle it would end with the listener thread, and the
    // count below could pass 1 unseen.
    ASSERT_TRUE(script->waitFor([&] { return script->titleCallsStarted == 1; }));
    // Destroys the output while the title thread is still blocked in the sink.
    output.reset();  // the title thread waits inside updateTitle
    ASSERT_TRUE(script->waitFor([&] { return script->workersEnded == 1; }));  // the listener worker
    {
        std::lock_guard lock(script->mutex);
        script->titleGateOpen = true;
    }
    script->changed.notify_all();
    // With the gate open, the refused call returns, and that worker ends as the second one.
    ASSERT_TRUE(script->waitFor([&] { return script->workersEnded == 2; }));
    // Its failure went nowhere: the output had cleared the way back before it went.
    for (const auto& report : recorder->reports())
        EXPECT_EQ(report.text.find("Title not accepted"), std::string::npos);
}

TEST(StreamOutputWorkers, Shoutcast2ImagesAreCheckedBySizeAndSignature)
{
    qwtest::TempDir dir;
    const std::string jpeg = "\xFF\xD8\xFF";
    // error is the expected message prefix; the test appends the file path to it, and an empty
    // value means the image loads unchanged.
    struct Case {
        std::string name, contents;
        bool isLogo;
        std::string error;
    } const cases[] = {
        {"limit.jpg", jpeg + std::string(523872 - 3, 'x'), false, ""},
        {"over.jpg", jpeg + std::string(523873 - 3, 'x'), false,
         "cover too large for Shoutcast 2 (more than 511 KB): "},
        {"empty.png", "", true, "Station logo is not a JPEG, PNG, GIF or BMP image: "},
        {"two.jpg", "\xFF\xD8", false, "cover is not a JPEG, PNG, GIF or BMP image: "},
        {"logo.png", "\x89PNG", true, ""},
        {"logo.bmp", "BM", true, ""},
        {"logo.gif", "GIF8", true, ""},
        {"logo.txt", "text", true, "Station logo is not a JPEG, PNG, GIF or BMP image: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        qwtest::writeFile(path, c.contents);
        Message error;
        const auto bytes = loadShoutcast2Image(path, error, c.isLogo);
        // Every failure ends with the path, and a success leaves the message empty.
        EXPECT_EQ(error.render(), c.error.empty() ? "" : c.error + path);
        // A failed load returns no bytes; a successful one returns the whole file.
        EXPECT_EQ(bytes.size(), c.error.empty() ? c.contents.size() : 0u);
    }
    Message error;
    // An empty path gives no image and no error.
    EXPECT_TRUE(loadShoutcast2Image("", error, false).empty());
    EXPECT_TRUE(error.isEmpty());
    // A path that does not exist gives no bytes and a "not found" message naming it.
    EXPECT_TRUE(loadShoutcast2Image(dir.file("missing.jpg"), error, false).empty());
    EXPECT_EQ(error.render(), "cover not found: " + dir.file("missing.jpg"));
}

}  // namespace
