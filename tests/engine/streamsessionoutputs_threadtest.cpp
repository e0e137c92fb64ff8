/*
 * Exercises StreamSession's network outputs end to end against a local icecast2 server, with one
 * test also using a Shoutcast 2 test server; the demo input feeds the session. Every status report
 * goes to a StatusRecorder stamped by a ManualClock. Tests that give the session that clock
 * through setOutputOptions therefore control the retry waits by running and pausing it. Tests
 * start the session, start outputs by id, wait for statuses, inspect server state, listener logs
 * or report sequences, and end with stopAtOnce, which also bounds how long stopping takes.
 */
#include "engine/streamsession.h"
#include "output/senderthreadname.h"
#include "output/serveraddress.h"

#include "tests/support/icecastserver.h"
#include "tests/support/manualclock.h"
#include "tests/support/peerprocess.h"
#include "tests/support/shoutcast2server.h"
#include "tests/support/statusrecorder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <regex>

using namespace kestrelux;
using namespace std::chrono_literals;

namespace {

// Points an output at the local server with its source password; the tests pass a rate of 0 to
// mean the input's rate.
StreamOutput::Config mountConfig(const qwtest::IcecastServer& server, const std::string& mount, int format,
                                 uint32_t kbps, uint32_t rate, uint16_t channels)
{
    StreamOutput::Config config;
    config.format = format;
    config.encoder.bitrateKbps = kbps;
    config.sampleRate = rate;
    config.channels = channels;
    config.sink.address.host = "127.0.0.1";
    config.sink.address.port = server.port();
    config.sink.address.path = mount;
    config.sink.address.user = "source";
    config.sink.address.password = server.options().sourcePassword;
    // A stop that waited for these would take minutes; stopAtOnce() tells that from a slow machine.
    config.sink.connectTimeoutMs = 120000;
    config.sink.sendTimeoutMs = 120000;
    return config;
}

// Keeps only one output's reports, in the order they arrived.
std::vector<qwtest::StatusRecorder::Report> reportsOf(const qwtest::StatusRecorder& recorder,
                                                      const std::string& id)
{
    std::vector<qwtest::StatusRecorder::Report> out;
    for (const auto& r : recorder.reports())
        if (r.id == id) out.push_back(r);
    return out;
}

// The session's pipeline rate: captured frames count the audio time, however slowly the machine runs.
constexpr uint64_t kSessionFramesPerSecond = 48000;

// Whether a thread of this process has the name.
bool threadRuns(const std::string& name)
{
    // Each thread of the process has a directory under /proc/self/task whose comm file holds its
    // name. The scan skips "." and "..", and gives false if the directory cannot be opened.
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::string comm;
        std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), comm);
        found = found || comm == name;
    }
    ::closedir(tasks);
    return found;
}

int retrySeconds(const std::string& text)
{
    // Matches a retry report such as "Retrying in 2 s (reason)" and gives 2; any other text gives
    // -1.
    static const std::regex pattern("^Retrying in ([0-9]+) s \\(.+\\)$");
    std::smatch match;
    return std::regex_match(text, match, pattern) ? std::stoi(match[1]) : -1;
}

// A session fed by the demo input, an icecast2 server, and the status reports of both.
class SessionOutputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The demo input is selected for every session in this fixture, and a failed icecast2
        // start ends the test with its error.
        QW_REQUIRE_PROGRAM("icecast2");
        QW_REQUIRE_PROGRAM("ffmpeg");
        ::setenv("KESTRELUX_TEST_AUDIO", "demo", 1);
        std::string error;
        ASSERT_TRUE(m_icecast.start({}, error)) << error;
    }

    void startSession()
    {
        // Session-wide reports arrive through this callback too, with an empty id.
        ASSERT_TRUE(
            m_session.start(StreamSession::Config{}, [this](const std::string& id, StreamStatus s,
                                                            const Message& m) { m_recorder.add(id, s, m); }));
    }

    // Stopping everything, however the servers behave, must leave the window responsive: stop does
    // not wait for the outputs' time-outs. The outputs finish their stops on a thread of the
    // session's; each has reported Stopped once none is left stopping. The bound is far below the
    // outputs' time-outs and far above what a loaded machine takes.
    void stopAtOnce()
    {
        const auto started = std::chrono::steady_clock::now();
        m_session.stop();
        EXPECT_TRUE(m_recorder.waitFor([&](const auto&) { return m_session.outputsStopping() == 0; }));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
    }

    // m_session is declared last, so it is destroyed first, while the recorder its callback writes
    // into and the server still exist.
    qwtest::IcecastServer m_icecast;
    qwtest::ManualClock m_clock;
    // Report times come from m_clock's millisecond count.
    qwtest::StatusRecorder m_recorder{[this] { return m_clock.nowMs(); }};
    StreamSession m_session;
};

}  // namespace

TEST_F(SessionOutputs, FourMountsWithTheirOwnFormatsDecodeForTheWholeRun)
{
    startSession();
    struct Mount {
        std::string id;
        int format;
        uint32_t kbps;
        uint32_t rate;
        uint16_t channels;
        bool ownProcessing;
        std::string codec;  // as ffmpeg names it
        std::string layout;
    };
    // The mounts differ in codec, bitrate, rate and channel count; only /aac gets its own
    // high-pass and limiter processing.
    const Mount mounts[] = {
        {"/mp3", kFormatMp3, 128, 44100, 2, false, "mp3", "stereo"},
        {"/opus", kFormatOpus, 96, 48000, 1, false, "opus", "mono"},
        {"/vorbis", kFormatVorbis, 128, 32000, 2, false, "vorbis", "stereo"},
        {"/aac", kFormatAac, 128, 22050, 1, true, "aac", "mono"},
    };
    for (const Mount& m : mounts) {
        StreamOutput::Config config = mountConfig(m_icecast, m.id, m.format, m.kbps, m.rate, m.channels);
        if (m.ownProcessing) {
            ProcessingParams params;
            params.highPassEnabled = true;
            params.limiterEnabled = true;
            config.processing = params;
        }
        ASSERT_TRUE(m_session.startStream(m.id, config)) << m.id;
    }
    // Ids are unique among running outputs.
    EXPECT_FALSE(m_session.startStream("/mp3", mountConfig(m_icecast, "/mp3", kFormatMp3, 128, 0, 0)))
        << "an id that runs cannot start twice";
    for (const Mount& m : mounts)
        ASSERT_TRUE(m_recorder.waitForStatus(m.id, StreamStatus::Streaming)) << m.id;

    qwtest::TempDir dir;
    std::vector<std::unique_ptr<qwtest::PeerProcess>> listeners;
    for (const Mount& m : mounts) {
        listeners.push_back(std::make_unique<qwtest::PeerProcess>());
        // Each listener is an ffmpeg that decodes its mount to nothing and logs progress to
        // <mount>.log, for example mp3.log.
        ASSERT_TRUE(listeners.back()->start({"ffmpeg", "-nostdin", "-hide_banner", "-i",
                                             "http://127.0.0.1:" + std::to_string(m_icecast.port()) + m.id,
                                             "-f", "null", "-"},
                                            {}, dir.file(m.id.substr(1) + ".log")));
    }
    // every listener is in (ffmpeg may take a while to start on a busy machine) ...
    for (const Mount& m : mounts)
        ASSERT_TRUE(m_recorder.waitFor([&](const auto&) { return m_icecast.mountListeners(m.id) >= 1; }))
            << m.id;
    // ... then three more seconds of live audio, counted in captured frames: a slow machine takes
    // longer for them, it does not get fewer. Every listener has decoded two seconds of them.
    const uint64_t framesWhenListening = m_session.stats().captureFrames;
    // The seconds a listener has decoded, read from the last "time=" in its log, or 0 if there is
    // none yet. Only times under one minute are parsed.
    const auto decodedSeconds = [&](const Mount& m) {
        const std::string log = qwtest::readFile(dir.file(m.id.substr(1) + ".log"));
        std::smatch time;
        const size_t at = log.rfind("time=");
        const std::string last = at == std::string::npos ? std::string() : log.substr(at);
        if (!std::regex_search(last, time, std::regex("^time=00:00:([0-9]+\\.[0-9]+)"))) return 0.0;
        return std::stod(time[1]);
    };
    ASSERT_TRUE(m_recorder.waitFor([&](const auto&) {
        const StreamSession::Stats stats = m_session.stats();
        if (stats.captureFrames < framesWhenListening + 3 * kSessionFramesPerSecond) return false;
        // Half of three seconds at the summed bitrates: 480 kbit/s is 60000 bytes/s, so more than
        // 3 * 60000 / 2 = 90000 bytes must have been sent.
        if (stats.bytesSent <= 3u * (128 + 96 + 128 + 128) * 125 / 2) return false;
        for (const Mount& m : mounts)
            if (decodedSeconds(m) < 2.0) return false;
        return true;
    })) << "frames since the listeners came: "
        << m_session.stats().captureFrames - framesWhenListening;
    EXPECT_TRUE(m_session.isStreaming());
    for (const Mount& m : mounts)
        EXPECT_TRUE(m_session.isStreamActive(m.id));
    const StreamSession::Stats running = m_session.stats();
    EXPECT_TRUE(running.anyOutput);
    EXPECT_EQ(running.bytesDropped, 0u);
    // Connections lasted at least the three seconds of audio counted above.
    EXPECT_GE(running.longestConnectionSeconds, 3);
    uint64_t sent = 0;
    for (const auto& [id, stats] : m_session.outputStats())
        sent += stats.bytesSent;
    // The session's total must be at least half of what the outputs report individually.
    EXPECT_GE(running.bytesSent, sent / 2);
    EXPECT_GT(running.bytesSent, 3u * (128 + 96 + 128 + 128) * 125 / 2);

    stopAtOnce();
    EXPECT_FALSE(m_session.isStreaming());
    for (size_t i = 0; i < listeners.size(); ++i) {
        const Mount& m = mounts[i];
        // the listener ends when the source leaves; it must have decoded all the way
        EXPECT_EQ(listeners[i]->wait(60s), 0) << m.id;
        const std::string log = qwtest::readFile(dir.file(m.id.substr(1) + ".log"));
        EXPECT_NE(log.find("Audio: " + m.codec), std::string::npos) << log;
        EXPECT_NE(log.find(std::to_string(m.rate) + " Hz, " + m.layout), std::string::npos) << log;
        std::smatch time;
        const std::string last = log.substr(log.rfind("time="));
        ASSERT_TRUE(std::regex_search(last, time, std::regex("time=00:00:([0-9]+\\.[0-9]+)"))) << log;
        EXPECT_GE(std::stod(time[1]), 2.0) << m.id << ": " << last;
        // icecast2 drops its listeners when the source leaves, which may cut the last frame short;
        // before that end nothing may fail to decode
        const size_t streamEnd = std::min(log.find("Stream ends prematurely"), log.size());
        // Matches "Error" and "error". Since find gives npos when absent, the check passes when no
        // decode error comes before the stream's end.
        EXPECT_GE(log.find("rror while decoding"), streamEnd) << log;
    }
    for (const Mount& m : mounts) {
        const auto reports = reportsOf(m_recorder, m.id);
        // Exactly three reports per mount (connecting, connected and the final Stopped) show that
        // no drop or retry happened.
        ASSERT_EQ(reports.size(), 3u) << m.id;
        EXPECT_EQ(reports[0].text, "Connecting to 127.0.0.1:" + std::to_string(m_icecast.port()) + m.id);
        EXPECT_EQ(reports[1].text, "Connected to Icecast 2");
        EXPECT_EQ(reports[2].status, StreamStatus::Stopped);
    }
}

TEST_F(SessionOutputs, ARestartedServerIsReconnectedWithGrowingWaitsWithoutRestartingTheSession)
{
    // Outputs take their time from the test clock, so retry waits pass only while m_clock runs.
    m_session.setOutputOptions({[this] { return m_clock.now(); }, 5u, {}, {}, {}});
    startSession();
    ASSERT_TRUE(m_session.startStream("radio", mountConfig(m_icecast, "/live", kFormatMp3, 128, 44100, 2)));
    ASSERT_TRUE(m_recorder.waitForStatus("radio", StreamStatus::Streaming));

    // Stopping the server drops the live connection.
    m_icecast.stop();
    ASSERT_TRUE(m_recorder.waitForStatus("radio", StreamStatus::Reconnecting));
    // a second of waiting per 10 ms until three waits have passed, then the server comes back
    m_clock.run(100ms);
    ASSERT_TRUE(m_recorder.waitForStatus("radio", StreamStatus::Reconnecting, 4));
    // The clock is paused during the restart, so no retry wait elapses meanwhile.
    m_clock.pause();
    std::string error;
    ASSERT_TRUE(m_icecast.restart(error)) << error;
    m_clock.run(100ms);
    ASSERT_TRUE(m_recorder.waitForStatus("radio", StreamStatus::Streaming, 2));
    m_clock.pause();
    ASSERT_TRUE(m_recorder.waitFor([&](const auto&) { return m_icecast.mountIsLive("/live"); }));

    const auto reports = reportsOf(m_recorder, "radio");
    // At least ten reports: connect, stream, drop, three retry pairs and the final Streaming.
    ASSERT_GE(reports.size(), 10u);
    EXPECT_EQ(reports[0].status, StreamStatus::Connecting);
    EXPECT_EQ(reports[1].status, StreamStatus::Streaming);
    EXPECT_EQ(reports[2].status, StreamStatus::Reconnecting);  // the drop, with the sink's reason
    // The drop report carries the sink's reason rather than a wait, so retrySeconds gives -1.
    EXPECT_EQ(retrySeconds(reports[2].text), -1) << reports[2].text;
    std::vector<int> waits;
    // After the drop, the reports alternate between a "Retrying in N s" Reconnecting and a
    // Connecting to the same mount; the loop stops before the final Streaming.
    for (size_t i = 3; i + 1 < reports.size(); i += 2) {
        EXPECT_EQ(reports[i].status, StreamStatus::Reconnecting);
        waits.push_back(retrySeconds(reports[i].text));
        EXPECT_GT(waits.back(), 0) << reports[i].text;
        EXPECT_EQ(reports[i + 1].status, StreamStatus::Connecting);
        EXPECT_EQ(reports[i + 1].text,
                  "Connecting to 127.0.0.1:" + std::to_string(m_icecast.port()) + "/live");
    }
    EXPECT_EQ(reports.back().status, StreamStatus::Streaming);
    ASSERT_GE(waits.size(), 3u);
    // The first three waits fall within 1-2, 2-3 and 4-5 s, and every later wait is longer than
    // the one before.
    const int bands[][2] = {{1, 2}, {2, 3}, {4, 5}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GE(waits[i], bands[i][0]);
        EXPECT_LE(waits[i], bands[i][1]);
    }
    for (size_t i = 1; i < waits.size(); ++i)
        EXPECT_GT(waits[i], waits[i - 1]) << "the waits grow";
    EXPECT_TRUE(m_session.isStreamActive("radio"));
    // Each wait led to exactly one counted reconnect.
    EXPECT_EQ(m_session.stats().reconnects, static_cast<int>(waits.size()));
    stopAtOnce();
}

TEST_F(SessionOutputs, AWrongPasswordFailsAtOnceWithoutRetrying)
{
    // The same test clock as in the reconnect test, so any retry wait would pass only while it
    // runs.
    m_session.setOutputOptions({[this] { return m_clock.now(); }, 5u, {}, {}, {}});
    startSession();
    StreamOutput::Config config = mountConfig(m_icecast, "/live", kFormatOpus, 96, 48000, 2);
    config.sink.address.password = "not-the-password";
    ASSERT_TRUE(m_session.startStream("radio", config));
    // A rejected login ends the output as Failed instead of Reconnecting.
    ASSERT_TRUE(m_recorder.waitForStatus("radio", StreamStatus::Failed));
    // The retry waits run on the test's clock, here a minute per real 100 ms: a sender that went on
    // would still be there. Its thread ends instead, so no retry can follow.
    m_clock.run(600ms);
    EXPECT_TRUE(qwtest::waitUntil([] { return !threadRuns(senderThreadName("radio")); }, 60s))
        << "the sender goes on after the rejected login";
    m_clock.pause();

    const auto reports = reportsOf(m_recorder, "radio");
    // Only two reports: the connect attempt and the failure, with no retry between them.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].status, StreamStatus::Connecting);
    EXPECT_EQ(reports[1].status, StreamStatus::Failed);
    EXPECT_EQ(reports[1].text, "The server rejected the credentials for /live.");
    EXPECT_FALSE(m_session.isStreaming());
    EXPECT_FALSE(m_session.isStreamActive("radio"));
    EXPECT_EQ(m_session.stats().reconnects, 0);

    // a failed output may be replaced under its id; the session-wide status follows the outputs
    m_session.reportMessage(Message(KX_MSG("Recording saved: %1"), {"x"}));
    EXPECT_EQ(m_recorder.reports().back().status, StreamStatus::Failed);
    // The same id may be started again once its output has failed.
    ASSERT_TRUE(m_session.startStream("radio", mountConfig(m_icecast, "/live", kFormatOpus, 96, 48000, 2)));
    ASSERT_TRUE(m_recorder.waitForStatus("radio", StreamStatus::Streaming));
    m_session.reportMessage(Message(KX_MSG("Recording saved: %1"), {"x"}));
    EXPECT_EQ(m_recorder.reports().back().id, "");
    EXPECT_EQ(m_recorder.reports().back().status, StreamStatus::Streaming);
    stopAtOnce();
    m_session.reportMessage(Message(KX_MSG("Recording saved: %1"), {"x"}));
    EXPECT_EQ(m_recorder.reports().back().status, StreamStatus::Stopped);
}

TEST_F(SessionOutputs, AShoutcast2OutputBesideIcecastCarriesTheTitlesForTheWholeRun)
{
    // The test server records each connection's items, audio, errors and whether it ended.
    qwtest::Shoutcast2Server shoutcast2;
    std::string error;
    ASSERT_TRUE(shoutcast2.start({}, error)) << error;
    // The test server has no status pages to poll for listeners.
    StreamOutput::Options options;
    // Always reports failure, so no listener poll reaches the test server.
    options.fetchListeners = [](int, const ServerAddress&, int, const std::string&, const std::string&,
                                int64_t, ListenerCount&, Message&, const StatsCredentials&) { return false; };
    m_session.setOutputOptions(options);
    startSession();
    // Set before the outputs start, so the first title each server receives is Night Drive.
    const StreamMetadata first{"Quillon", "Night Drive", "", "", ""};
    m_session.setMetadata(first);

    // Shoutcast 2 has no mount path or source user here; the output is addressed by port, stream
    // id 1 and the source password.
    StreamOutput::Config sc2 = mountConfig(m_icecast, "", kFormatMp3, 128, 44100, 2);
    sc2.serverType = kServerShoutcast2;
    sc2.sink.address.port = shoutcast2.port();
    sc2.sink.address.user.clear();
    sc2.sink.address.password = "source-secret";
    sc2.sink.streamId = 1;
    sc2.sink.stationName = "Night Shift";
    ASSERT_TRUE(m_session.startStream("sc2", sc2));
    ASSERT_TRUE(m_session.startStream("ice", mountConfig(m_icecast, "/live", kFormatMp3, 128, 44100, 2)));
    ASSERT_TRUE(m_recorder.waitForStatus("sc2", StreamStatus::Streaming));
    ASSERT_TRUE(m_recorder.waitForStatus("ice", StreamStatus::Streaming));

    // Collects the data of every item of this type from every connection, in the order the server
    // received them.
    auto titlesAtShoutcast2 = [&] {
        std::vector<std::string> titles;
        for (const auto& connection : shoutcast2.connections())
            for (const auto& item : connection.items)
                if (item.type == 0x3902) titles.push_back(item.data);
        return titles;
    };
    // At every second of captured audio the test server has more audio than a second before and
    // icecast2's mount is live; halfway the title changes, and both servers name the new one.
    const StreamMetadata second{"Quillon", "Early Light", "", "", ""};
    const uint64_t framesAtStart = m_session.stats().captureFrames;
    size_t audioBefore = 0;
    // Each pass waits for another second of captured audio and for the test server's audio to have
    // grown since the previous pass.
    for (uint64_t s = 1; s <= 4; ++s) {
        ASSERT_TRUE(m_recorder.waitFor([&](const auto&) {
            const auto connections = shoutcast2.connections();
            return m_session.stats().captureFrames >= framesAtStart + s * kSessionFramesPerSecond &&
                   !connections.empty() && connections[0].audio.size() > audioBefore;
        })) << "no more audio at the test server in second "
            << s;
        const auto connections = shoutcast2.connections();
        // A second connection would mean the output reconnected. The message lists every report
        // and server error when the assertion fails.
        ASSERT_EQ(connections.size(), 1u) << [&] {
            std::string all;
            for (const auto& r : m_recorder.reports())
                all += r.id + " " + r.text + "\n";
            for (const auto& c : connections)
                for (const auto& e : c.errors)
                    all += "server: " + e + "\n";
            return all;
        }();
        // Remembered so that the next pass can require more audio than this.
        audioBefore = connections[0].audio.size();
        EXPECT_TRUE(m_icecast.mountIsLive("/live")) << "second " << s;
        // In the second pass, icecast2 must show the first title as "artist - title" before the
        // title changes.
        if (s == 2) {
            EXPECT_TRUE(m_recorder.waitFor([&](const auto&) {
                return m_icecast.mountTitle("/live") == "Quillon - Night Drive";
            })) << m_icecast.mountTitle("/live");
            m_session.setMetadata(second);
        }
    }
    ASSERT_TRUE(m_recorder.waitFor([&](const auto&) {
        return titlesAtShoutcast2().size() >= 2 && m_icecast.mountTitle("/live") == "Quillon - Early Light";
    })) << m_icecast.mountTitle("/live");
    const auto titles = titlesAtShoutcast2();
    // Exactly two titles: the first and the changed one, each sent once.
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_NE(titles[0].find("<TIT2>Night Drive</TIT2>"), std::string::npos) << titles[0];
    EXPECT_NE(titles[1].find("<TIT2>Early Light</TIT2>"), std::string::npos) << titles[1];
    EXPECT_TRUE(m_session.isStreamActive("sc2"));
    EXPECT_TRUE(m_session.isStreamActive("ice"));

    stopAtOnce();
    // Stopping must send the end message, which the test server records as ended.
    EXPECT_TRUE(shoutcast2.waitFor([](const auto& all) { return !all.empty() && all[0].ended; }))
        << "the stream ends with its end message";
    const auto connections = shoutcast2.connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].errors, std::vector<std::string>{});
    for (const std::string id : {"sc2", "ice"}) {
        // one connection each, never lost
        const auto reports = reportsOf(m_recorder, id);
        // One "Connected to " per output shows that neither reconnected during the run.
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                                [](const auto& r) { return r.text.rfind("Connected to ", 0) == 0; }),
                  1)
            << id;
        for (const auto& r : reports) {
            EXPECT_NE(r.status, StreamStatus::Reconnecting) << id << ": " << r.text;
            EXPECT_NE(r.status, StreamStatus::Failed) << id << ": " << r.text;
        }
        // Each output's last report is Stopped.
        EXPECT_EQ(reports.back().status, StreamStatus::Stopped) << id;
    }
}

TEST_F(SessionOutputs, OpusFromA44kInputIsStreamedAt48k)
{
    StreamSession::Config sessionConfig;
    // Asks for a 44.1 kHz pipeline, which the session keeps.
    sessionConfig.format.sampleRate = 44100;
    ASSERT_TRUE(m_session.start(sessionConfig, [this](const std::string& id, StreamStatus s, const Message& m) {
        m_recorder.add(id, s, m);
    }));
    ASSERT_EQ(m_session.pipelineFormat().sampleRate, 44100u);
    // the input's rate, and 44.1 kHz asked for outright: neither is a rate Opus encodes
    for (const auto& [mount, rate] : {std::pair<std::string, uint32_t>{"/input-rate", 0}, {"/asked", 44100}})
        ASSERT_TRUE(m_session.startStream(mount, mountConfig(m_icecast, mount, kFormatOpus, 96, rate, 2))) << mount;
    for (const char* mount : {"/input-rate", "/asked"})
        ASSERT_TRUE(m_recorder.waitForStatus(mount, StreamStatus::Streaming)) << mount;
    // Every output the session knows of is Streaming.
    for (const auto& [id, stats] : m_session.outputStats())
        EXPECT_EQ(stats.status, StreamStatus::Streaming) << id;

    qwtest::TempDir dir;
    for (const char* mount : {"/input-rate", "/asked"}) {
        // With -t before -i, ffmpeg reads one second of each mount; the command is bounded at 60
        // s.
        const auto [code, log] = qwtest::runCommand(
            {"ffmpeg", "-nostdin", "-hide_banner", "-t", "1", "-i",
             "http://127.0.0.1:" + std::to_string(m_icecast.port()) + mount, "-f", "null", "-"},
            60s);
        EXPECT_EQ(code, 0) << log;
        // Both mounts arrive as 48000 Hz stereo Opus.
        EXPECT_NE(log.find("Audio: opus, 48000 Hz, stereo"), std::string::npos) << log;
        EXPECT_EQ(log.find("rror while decoding"), std::string::npos) << log;
    }
    stopAtOnce();
}

TEST_F(SessionOutputs, AnIpv6LiteralAddressStreams)
{
    // The server listens on the IPv6 loopback for this test.
    qwtest::IcecastServer::Options options;
    options.ipv6Loopback = true;
    std::string error;
    ASSERT_TRUE(m_icecast.start(options, error)) << error;
    startSession();
    StreamOutput::Config config = mountConfig(m_icecast, "/v6", kFormatMp3, 128, 0, 0);
    // The address is parsed from a URL with credentials and a bracketed IPv6 literal.
    const std::string address = "http://source:" + m_icecast.options().sourcePassword + "@[::1]:" +
                                std::to_string(m_icecast.port()) + "/v6";
    Message parseError;
    ASSERT_TRUE(parseServerAddress(address, config.sink.address, parseError)) << parseError.render();
    // The parser stores the host without its brackets.
    EXPECT_EQ(config.sink.address.host, "::1");
    ASSERT_TRUE(m_session.startStream("/v6", config));
    ASSERT_TRUE(m_recorder.waitForStatus("/v6", StreamStatus::Streaming)) << m_icecast.errorLog();
    // mountIsLive confirms that the server has the source.
    EXPECT_TRUE(m_recorder.waitFor([&](const auto&) { return m_icecast.mountIsLive("/v6"); }));
    const auto reports = reportsOf(m_recorder, "/v6");
    ASSERT_FALSE(reports.empty());
    // The report puts the brackets back around the host before the port.
    EXPECT_EQ(reports[0].text, "Connecting to [::1]:" + std::to_string(m_icecast.port()) + "/v6");
    stopAtOnce();
}
