/*
 * Runs StreamSession against real audio inputs and checks what it reports and what it records. The
 * environment picks the input: TestAudio selects a silent or demo input, while
 * SessionWithSoundServer starts a private PulseAudio daemon with a null sink whose monitor the
 * session captures. SessionEvents collects every status callback under a mutex and wakes waiters,
 * and eventually() polls stats. Tests start the session, start and stop a recording, wait for
 * "Recording saved: " to learn the file's path, then check that file with external tools.
 */
#include "engine/encoderconfig.h"
#include "engine/streamsession.h"
#include "tests/support/audiocheck.h"
#include "tests/support/peerprocess.h"
#include "tests/support/pulsedaemon.h"
#include "tests/support/tempdir.h"

#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

namespace kestrelux {
namespace {

using namespace std::chrono_literals;

// Everything the session reports, for tests that wait for a message.
class SessionEvents {
public:
    // The callback holds a pointer to this object, so the object must outlive every report made
    // through it. Each report is stored rendered, with its severity, and wakes every waiter.
    StreamSession::StatusCallback callback()
    {
        return [this](const std::string& id, StreamStatus status, const Message& message) {
            std::lock_guard lock(m_mutex);
            m_events.push_back({id, status, message.render(), message.severity});
            m_changed.notify_all();
        };
    }
    // True once a message starting with the text has been reported; false at the deadline.
    bool waitFor(const std::string& prefix, std::chrono::milliseconds deadline = 60s)
    {
        std::unique_lock lock(m_mutex);
        // The predicate runs under the lock before waiting and on each wake-up, so a message
        // reported before waitFor was called still counts.
        return m_changed.wait_for(lock, deadline, [&] { return count(prefix) > 0; });
    }
    int countOf(const std::string& prefix)
    {
        std::lock_guard lock(m_mutex);
        return count(prefix);
    }
    // One line per event as [id|status|severity] text, used in failure messages.
    std::string all()
    {
        std::lock_guard lock(m_mutex);
        std::string out;
        for (const Event& e : m_events)
            out += "[" + e.id + "|" + statusName(e.status) + "|" + std::to_string(e.severity) + "] " +
                   e.text + "\n";
        return out;
    }
    struct Event {
        std::string id;
        StreamStatus status;
        std::string text;
        int severity;
    };
    // Returns the first match in report order, or a default Event with empty text when nothing
    // matched; savedPath relies on that empty text.
    Event first(const std::string& prefix)
    {
        std::lock_guard lock(m_mutex);
        for (const Event& e : m_events)
            if (e.text.starts_with(prefix)) return e;
        return {};
    }

private:
    // Callers must already hold m_mutex.
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const Event& e : m_events)
            n += e.text.starts_with(prefix) ? 1 : 0;
        return n;
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

// Waits until the condition holds; the deadline only bounds a failure.
template <typename Condition> bool eventually(Condition condition, std::chrono::milliseconds deadline = 60s)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is checked before each 10 ms sleep, so one that already holds returns at once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The pattern makes the saved path predictable inside the temp dir, for example take.flac for
// FLAC.
Recorder::Config recordingIn(const qwtest::TempDir& dir, int format)
{
    Recorder::Config config;
    config.format = format;
    config.directory = dir.path();
    config.pattern = "take.%ext%";
    config.station = "Test FM";
    config.diskWarnBytes = 0;
    config.diskStopBytes = 0;
    return config;
}

// The recording's thread reports the saved file once it has written the end of it.
std::string savedPath(SessionEvents& events)
{
    // The wait's result is not checked: on a timeout first() finds nothing and the path comes back
    // empty, which callers assert against.
    events.waitFor("Recording saved: ");
    const std::string text = events.first("Recording saved: ").text;
    return text.empty() ? std::string() : text.substr(std::string("Recording saved: ").size());
}

class TestAudio {
public:
    // Also clears PULSE_SERVER so no sound server from an earlier test stays in the environment.
    // The destructor removes only the test-audio variable.
    explicit TestAudio(const char* value)
    {
        ::setenv("KESTRELUX_TEST_AUDIO", value, 1);
        ::unsetenv("PULSE_SERVER");
    }
    ~TestAudio() { ::unsetenv("KESTRELUX_TEST_AUDIO"); }
};

TEST(StreamSession, ControlWithoutOutputsOrRecorder)
{
    // "1" selects the silent input; no sound server is needed.
    TestAudio silent("1");
    StreamSession session;
    SessionEvents events;
    SessionEvents other;
    ASSERT_TRUE(session.start({}, events.callback()));
    // The refused start must also leave the first callback in place, which the "hello" counts
    // below confirm.
    EXPECT_FALSE(session.start({}, other.callback())) << "a running session refuses a second start";
    session.reportMessage(Message(KX_MSG("%1"), {"hello"}));
    ASSERT_TRUE(events.waitFor("hello"));
    EXPECT_EQ(events.first("hello").status, StreamStatus::Stopped)
        << "no outputs: the overall status is Stopped";
    EXPECT_EQ(other.countOf("hello"), 0) << "the first callback stays";

    ASSERT_TRUE(eventually([&] { return session.stats().captureFrames >= 4800; }));
    // Stopping a recording that never started must report nothing, which the count of "Recording"
    // messages checks.
    session.stopRecording();
    session.stop();
    const StreamSession::Stats stats = session.stats();
    EXPECT_FALSE(stats.running);
    EXPECT_GE(stats.captureFrames, 4800u) << "counters of the last run stay readable";
    EXPECT_FALSE(session.isRecording());
    EXPECT_EQ(events.countOf("Recording"), 0) << events.all();
    EXPECT_FALSE(session.startRecording({})) << "no recording while stopped";
}

TEST(StreamSession, DemoInputIsRecordedWithoutASoundServer)
{
    QW_REQUIRE_PROGRAM("flac");
    TestAudio demo("demo");
    qwtest::TempDir dir;
    StreamSession session;
    SessionEvents events;
    ASSERT_TRUE(session.start({}, events.callback()));
    // The second field is the title that the FLAC tag must carry.
    session.setMetadata({"Artist", "Chord", "", "", ""});
    ASSERT_TRUE(session.startRecording(recordingIn(dir, kFormatFlac))) << events.all();
    EXPECT_TRUE(session.isRecording());
    // 40000 recorded bytes ensure the file holds audio worth decoding.
    ASSERT_TRUE(eventually([&] { return session.stats().recordedBytes > 40000; }));
    session.stopRecording();
    const std::string path = savedPath(events);
    ASSERT_EQ(path, dir.file("take.flac")) << events.all();
    // flac -t -s tests the stream's integrity silently; exit code 0 means it decoded cleanly.
    const auto [code, out] = qwtest::runCommand({"flac", "-t", "-s", path});
    EXPECT_EQ(code, 0) << out;
    std::vector<float> samples;
    std::string log;
    ASSERT_TRUE(qwtest::decodeAudio(path, dir.path(), samples, log)) << log;
    // Samples are stereo, so samples.size() / 2 frames; this measures the RMS of channel 0 over
    // the whole file.
    EXPECT_GT(qwtest::rmsLevel(samples, 2, 0, 0, samples.size() / 2), 0.01) << "the chord is in the file";
    EXPECT_EQ(qwtest::probeAudio(path)["tag:title"], "Chord");
}

TEST(StreamSession, WriteFailureStopsTheRecordingWithItsReason)
{
    TestAudio demo("demo");
    qwtest::TempDir dir;
    const std::string resultPath = dir.file("result");
    // Only the child takes the file-size limit and the ignored signal. It writes its findings to a
    // file because assertions in a forked child do not reach the parent's test result.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // a file-size limit makes the disk "full" even for root, whom permission bits do not stop
        ::signal(SIGXFSZ, SIG_IGN);
        std::string result = "no report";
        {
            StreamSession session;
            SessionEvents events;
            // 60,000 bytes are reached soon after recording starts. With SIGXFSZ ignored, the
            // oversized write fails with an error instead of killing the process.
            const rlimit limit{60'000, 60'000};
            // Each step must succeed in order; if any fails, the result stays "no report" and the
            // parent's comparison fails.
            if (session.start({}, events.callback()) && ::setrlimit(RLIMIT_FSIZE, &limit) == 0 &&
                session.startRecording(recordingIn(dir, kFormatFlac)) &&
                events.waitFor("Recording stopped: "))
                result =
                    events.first("Recording stopped: ").text + "|" + (session.isRecording() ? "on" : "off");
            // The limit is lifted inside the block, before the session is destroyed and the result
            // file is written, so neither is cut short by it.
            const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &none);
        }
        // _exit ends the child without running gtest's or static destructors, so only the parent
        // reports results.
        qwtest::writeFile(resultPath, result);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // "|off" checks that the failure ended the recording as well as reporting the reason.
    EXPECT_EQ(qwtest::readFile(resultPath),
              "Recording stopped: Writing to " + dir.file("take.flac") + " failed. Is the disk full?|off");
}

// A private sound server with a null sink; the session records what is played into it from its monitor.
class SessionWithSoundServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("pulseaudio");
        QW_REQUIRE_PROGRAM("paplay");
        QW_REQUIRE_PROGRAM("ffprobe");
        ::unsetenv("KESTRELUX_TEST_AUDIO");
        // A failed daemon start ends the test here, with the daemon's log. PULSE_SERVER then
        // points every client in this process at the private daemon.
        ASSERT_TRUE(m_daemon.start({})) << m_daemon.log();
        ::setenv("PULSE_SERVER", m_daemon.server().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("PULSE_SERVER"); }

    int loadSink(unsigned rate, unsigned channels)
    {
        // The sink is named "air". The daemon's module index comes back, and tests treat a
        // negative value as failure or keep it to unload the sink.
        return m_daemon.loadModule("module-null-sink", "sink_name=air rate=" + std::to_string(rate) +
                                                           " channels=" + std::to_string(channels));
    }
    StreamSession::Config monitorOfAir() const
    {
        StreamSession::Config config;
        // Names the "air" sink that loadSink creates.
        config.device = {"air", "air (loopback)", false, true};
        return config;
    }
    // Interleaved 16-bit samples at amplitude 12000, with the same value on every channel. For
    // example, 1.5 s at 44100 Hz stereo gives 66150 frames, or 132300 samples.
    std::vector<int16_t> tone(double hz, unsigned rate, unsigned channels, double seconds) const
    {
        std::vector<int16_t> samples;
        const auto frames = static_cast<size_t>(seconds * rate);
        for (size_t i = 0; i < frames; ++i)
            for (unsigned c = 0; c < channels; ++c)
                samples.push_back(
                    static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate)));
        return samples;
    }

    qwtest::PulseDaemon m_daemon;
    qwtest::TempDir m_dir;
};

struct FormatCase {
    int format;
    const char* codec;
    const char* tool;
    std::vector<std::string> check;  // the tool's command line before the file
};

// Makes gtest print a case by its codec name.
void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.codec;
}

class RecordsEachFormat : public SessionWithSoundServer, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(RecordsEachFormat, ToneFromTheMonitorOfANullSink)
{
    const FormatCase& c = GetParam();
    QW_REQUIRE_PROGRAM(c.tool);
    constexpr unsigned kRate = 44100;  // not an Opus rate: the recording is resampled for Opus
    ASSERT_GE(loadSink(kRate, 2), 0) << m_daemon.log();
    StreamSession session;
    SessionEvents events;
    ASSERT_TRUE(session.start(monitorOfAir(), events.callback())) << events.all();
    ASSERT_TRUE(session.startRecording(recordingIn(m_dir, c.format))) << events.all();
    // Plays 1.5 s of a 1 kHz tone into the sink while the session records its monitor.
    ASSERT_TRUE(m_daemon.playRaw("air", tone(1000, kRate, 2, 1.5), kRate, 2)) << m_daemon.log();
    // what was played has reached the recording once the capture counter has passed it
    const uint64_t played = session.stats().captureFrames;
    // kRate / 4 = 11025 frames past the count taken after playback.
    ASSERT_TRUE(eventually([&] { return session.stats().captureFrames > played + kRate / 4; }));
    session.stopRecording();
    session.stop();
    const std::string path = savedPath(events);
    ASSERT_FALSE(path.empty()) << events.all();

    // The checking tool's fixed arguments, followed by the file.
    std::vector<std::string> argv = c.check;
    argv.push_back(path);
    const auto [code, out] = qwtest::runCommand(argv);
    EXPECT_EQ(code, 0) << out;
    auto probe = qwtest::probeAudio(path);
    EXPECT_EQ(probe["codec_name"], c.codec);
    // Opus is written at 48000 Hz; the other formats keep the sink's 44100 Hz.
    EXPECT_EQ(probe["sample_rate"], c.format == kFormatOpus ? "48000" : "44100");
    EXPECT_EQ(probe["channels"], "2");

    std::vector<float> samples;
    std::string log;
    ASSERT_TRUE(qwtest::decodeAudio(path, m_dir.path(), samples, log)) << log;
    const uint32_t rate = c.format == kFormatOpus ? 48000 : kRate;
    // Finds the tone's onset: the first frame whose channel 0 reaches 0.1, skipping leading
    // silence.
    size_t start = 0;
    while (start < samples.size() / 2 && std::fabs(samples[2 * start]) < 0.1f)
        ++start;
    // Skips 0.1 s past the onset and measures the next half second; at 48000 Hz that is 24000
    // frames starting 4800 after the onset.
    const size_t begin = start + rate / 10;
    const size_t end = begin + rate / 2;
    ASSERT_LT(end, samples.size() / 2) << "the tone is in the file";
    EXPECT_NEAR(qwtest::toneFrequency(samples, 2, 0, rate, begin, end), 1000.0, 5.0);
    // A sine's RMS is its peak over sqrt(2): 12000 / 32768 / 1.414 ≈ 0.259 in float scale.
    EXPECT_NEAR(qwtest::rmsLevel(samples, 2, 0, begin, end), 12000.0 / 32768 / std::sqrt(2.0), 0.03);
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordsEachFormat,
                         ::testing::Values(FormatCase{kFormatMp3, "mp3", "mp3val", {"mp3val"}},
                                           FormatCase{kFormatOpus, "opus", "opusinfo", {"opusinfo"}},
                                           FormatCase{kFormatVorbis, "vorbis", "ogginfo", {"ogginfo"}},
                                           FormatCase{kFormatFlac, "flac", "flac", {"flac", "-t", "-s"}}),
                         [](const auto& info) { return std::string(info.param.codec); });

TEST_F(SessionWithSoundServer, MoreThanTwoChannelsAreRecordedAsStereo)
{
    ASSERT_GE(loadSink(48000, 4), 0) << m_daemon.log();
    StreamSession session;
    SessionEvents events;
    ASSERT_TRUE(session.start(monitorOfAir(), events.callback())) << events.all();
    // The pipeline takes the sink's four channels; only the recording is folded to two.
    EXPECT_EQ(session.pipelineFormat().channels, 4);
    ASSERT_TRUE(session.startRecording(recordingIn(m_dir, kFormatMp3))) << events.all();
    ASSERT_TRUE(eventually([&] { return session.stats().recordedBytes > 8000; }));
    session.stopRecording();
    const std::string path = savedPath(events);
    ASSERT_FALSE(path.empty()) << events.all();
    EXPECT_EQ(qwtest::probeAudio(path)["channels"], "2");
}

TEST_F(SessionWithSoundServer, LostDeviceGivesSilenceUntilItIsBack)
{
    int module = loadSink(48000, 2);
    ASSERT_GE(module, 0) << m_daemon.log();
    StreamSession session;
    SessionEvents events;
    ASSERT_TRUE(session.start(monitorOfAir(), events.callback())) << events.all();
    ASSERT_TRUE(session.startRecording(recordingIn(m_dir, kFormatFlac))) << events.all();
    ASSERT_TRUE(eventually([&] { return session.stats().recordedBytes > 0; }));

    ASSERT_TRUE(m_daemon.unloadModule(module));
    // The exact text and severity 1 are part of what the test requires.
    const std::string lost = "The audio input was lost (code 1). Sending silence until it is back.";
    ASSERT_TRUE(events.waitFor(lost)) << events.all();
    EXPECT_EQ(events.first(lost).severity, 1);
    ASSERT_TRUE(eventually([&] { return session.stats().inputLost; }));
    // Bytes still growing after the loss show that silence is being recorded.
    const int64_t bytesWhileLost = static_cast<int64_t>(session.stats().recordedBytes);
    ASSERT_TRUE(eventually([&] {
        return static_cast<int64_t>(session.stats().recordedBytes) > bytesWhileLost;
    })) << "the recording goes on with silence";
    EXPECT_TRUE(session.isRecording());

    // The sink returns at a different rate, 44100 Hz. The pipeline stays at 48000 Hz, so the file
    // remains one stream at that rate, which flac -t then checks.
    module = loadSink(44100, 2);
    ASSERT_GE(module, 0) << m_daemon.log();
    ASSERT_TRUE(events.waitFor("The audio input is back.")) << events.all();
    // Exactly one loss report: the loss is not reported again while the device stays away.
    EXPECT_EQ(events.countOf("The audio input was lost"), 1) << events.all();
    EXPECT_EQ(session.pipelineFormat().sampleRate, 48000u)
        << "the pipeline keeps the rate of the first start";
    const uint64_t frames = session.stats().captureFrames;
    // 4410 more captured frames show that capture continues from the returned device.
    ASSERT_TRUE(eventually([&] { return session.stats().captureFrames > frames + 4410; }));
    session.stopRecording();
    const std::string path = savedPath(events);
    ASSERT_FALSE(path.empty()) << events.all();
    EXPECT_EQ(qwtest::probeAudio(path)["sample_rate"], "48000");
    const auto [code, out] = qwtest::runCommand({"flac", "-t", "-s", path});
    EXPECT_EQ(code, 0) << out;
}

}  // namespace
}  // namespace kestrelux
