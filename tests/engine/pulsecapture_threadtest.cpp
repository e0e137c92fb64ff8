/*
 * Tests PulseAudio device listing and capture against a private daemon that SetUp starts for each
 * test, with a null sink "studio", a pipe source "line" and a sine source "tone". The capture
 * thread hands data and errors to Captured, which stores them under one mutex and wakes the test
 * thread. The test thread blocks in waitFor until a predicate over everything received so far
 * holds. Fixture helpers add more pipe sources, push raw bytes through them, and poll until the
 * capture thread has cleared its running flag by itself. The last test runs with no daemon at all,
 * to check time-outs and that no server is started on its own.
 */
#include "engine/pulse/pulsecapturedevice.h"
#include "engine/pulse/pulsedevicelist.h"
#include "tests/support/pulsedaemon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <numbers>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrelux::pulse {
namespace {

using namespace std::chrono_literals;

// What a capture delivered, for the test thread to wait on.
class Captured {
public:
    // The channel count decides how many floats are read from each delivery, so it must match what
    // the device sends: 512 stereo frames append 1024 floats.
    IAudioInput::DataCallback onData(uint16_t channels)
    {
        return [this, channels](const float* data, uint32_t frames) {
            const std::lock_guard lock(m_mutex);
            m_samples.insert(m_samples.end(), data, data + static_cast<size_t>(frames) * channels);
            // Notifying while holding the lock wakes any waitFor, which then checks its predicate
            // again against the grown vectors.
            m_changed.notify_all();
        };
    }
    IAudioInput::ErrorCallback onError()
    {
        // Errors are kept in arrival order, so tests can require exactly one DeviceLost rather
        // than at least one.
        return [this](CaptureError error) {
            const std::lock_guard lock(m_mutex);
            m_errors.push_back(error);
            m_changed.notify_all();
        };
    }
    // Waits until pred(samples, errors) holds; false after a minute, which bounds a failure only.
    template <typename Pred> bool waitFor(Pred pred)
    {
        std::unique_lock lock(m_mutex);
        // The predicate is checked before the first wait and after every wake-up, spurious ones
        // included, so a condition already met returns true at once; at the time-out the
        // predicate's own result is returned.
        return m_changed.wait_for(lock, 60s, [&] { return pred(m_samples, m_errors); });
    }
    // Returns a copy taken under the lock, so the caller can inspect it while the capture thread
    // keeps appending.
    std::vector<float> samples()
    {
        const std::lock_guard lock(m_mutex);
        return m_samples;
    }
    std::vector<CaptureError> errors()
    {
        const std::lock_guard lock(m_mutex);
        return m_errors;
    }

private:
    // Guards both vectors; m_changed is signalled whenever either of them grows.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<float> m_samples;
    std::vector<CaptureError> m_errors;
};

class PulseCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("pulseaudio");
        QW_REQUIRE_PROGRAM("pactl");
        QW_REQUIRE_PROGRAM("paplay");
        // The sample rates differ on purpose (44100, 48000, 32000), so the format tests can tell
        // which device was actually opened; "line" and "studio" are made the defaults that the
        // empty-id cases resolve to.
        ASSERT_TRUE(m_daemon.start({
            "load-module module-null-sink sink_name=studio rate=44100 channels=2 "
            "sink_properties=device.description=Studio",
            "load-module module-pipe-source source_name=line file=" + m_daemon.file("line") +
                " format=s16le rate=48000 channels=2 source_properties=device.description=Line",
            "load-module module-sine-source source_name=tone frequency=440 rate=32000",
            "set-default-source line",
            "set-default-sink studio",
        })) << m_daemon.log();
    }
    // The second field is the time-out for reaching the server; here it is 5000 ms.
    PulseServer server() const { return {m_daemon.server(), 5000ms}; }
    // Returns the loadModule result, which tests treat as a failure when negative; only the sample
    // format varies, at 48000 Hz stereo.
    int loadPipe(const std::string& name, const std::string& format)
    {
        return m_daemon.loadModule("module-pipe-source", "source_name=" + name +
                                                             " file=" + m_daemon.file(name) +
                                                             " format=" + format + " rate=48000 channels=2");
    }
    // The file is the one named in the source's file= argument; the whole buffer must go in a
    // single write, checked against its size.
    void writePipe(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const int fd = ::open(m_daemon.file(name).c_str(), O_WRONLY);
        // An ASSERT failure in a void helper returns only from this helper, not from the calling
        // test.
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    bool waitStopped(const IAudioInput& input)
    {
        // Polls at most 10000 times with 1 ms sleeps, so it gives up after roughly ten seconds.
        for (int i = 0; i < 10000 && input.isRunning(); ++i)
            std::this_thread::sleep_for(1ms);  // the thread clears the flag as it ends
        return !input.isRunning();
    }

    qwtest::PulseDaemon m_daemon;
};

// Expects the sources first, then the sink with loopback set; the null sink's monitor source is
// not listed separately.
TEST_F(PulseCapture, ListsSourcesThenSinksAsLoopbackWithoutMonitors)
{
    const std::vector<AudioDevice> devices = listAudioDevices(server());
    ASSERT_EQ(devices.size(), 3u);
    // Fields in the order compared below: id, name, isDefault, loopback.
    const AudioDevice expected[] = {
        {"line", "Line", true, false},
        {"tone", "", false, false},
        {"studio", "Studio", true, true},  // the dialog adds "(loopback)" in its language
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(devices[i].id, expected[i].id);
        // SetUp gives "tone" no description, so its name is not checked.
        if (!expected[i].name.empty()) {
            EXPECT_EQ(devices[i].name, expected[i].name);
        }
        EXPECT_EQ(devices[i].isDefault, expected[i].isDefault) << devices[i].id;
        EXPECT_EQ(devices[i].loopback, expected[i].loopback) << devices[i].id;
    }
}

TEST_F(PulseCapture, OpensInTheDevicesOwnFormat)
{
    struct Case {
        AudioDevice device;
        AudioFormat format;
    };
    // Each case asks for 8000 Hz and 6 channels, yet expects the device's own format; an empty id
    // selects the default source, or with loopback the default sink's monitor.
    const Case cases[] = {
        {{"", "", false, false}, {48000, 2}},       // the default source
        {{"", "", false, true}, {44100, 2}},        // the default sink's monitor
        {{"tone", "", false, false}, {32000, 1}},   // float samples
        {{"studio", "", false, true}, {44100, 2}},  // a sink through its monitor
    };
    for (const Case& c : cases) {
        PulseCaptureDevice input(server());
        Captured captured;
        // The data callback is sized from the expected channel count, so the appended sample count
        // matches the frames delivered.
        ASSERT_TRUE(input.start(c.device, {8000, 6}, captured.onData(c.format.channels), captured.onError()))
            << c.device.id;
        EXPECT_TRUE(input.isRunning());
        EXPECT_EQ(input.format(), c.format) << c.device.id << " " << c.device.loopback;
        // A second start while running must be refused, even with null callbacks.
        EXPECT_FALSE(input.start(c.device, {}, nullptr, nullptr));  // already running
        input.stop();
        EXPECT_FALSE(input.isRunning());
        EXPECT_TRUE(captured.errors().empty());
    }
}

TEST_F(PulseCapture, ToneThroughTheLoopbackKeepsLevelAndFrequency)
{
    PulseCaptureDevice input(server());
    Captured captured;
    ASSERT_TRUE(input.start({"studio", "", false, true}, {}, captured.onData(2), captured.onError()));
    // 0.4 s of 1 kHz at half scale, stereo, at the sink's own rate.
    constexpr unsigned kRate = 44100;
    std::vector<int16_t> pcm;
    // kRate * 4 / 10 = 17640 frames; 16384 is half of 32768, so the captured peak should be 0.5.
    for (unsigned i = 0; i < kRate * 4 / 10; ++i) {
        const auto v =
            static_cast<int16_t>(std::lround(16384 * std::sin(2 * std::numbers::pi * 1000 * i / kRate)));
        pcm.push_back(v);
        pcm.push_back(v);
    }
    ASSERT_TRUE(m_daemon.playRaw("studio", pcm, kRate, 2));
    // Counts left-channel samples above 0.01; more than kRate * 3 / 10 = 13230 loud frames means
    // about 0.3 s of the tone has arrived.
    const auto loudFrames = [](const std::vector<float>& s, const std::vector<CaptureError>&) {
        size_t loud = 0;
        for (size_t i = 0; i < s.size(); i += 2)
            loud += std::fabs(s[i]) > 0.01f;
        return loud > kRate * 3 / 10;
    };
    ASSERT_TRUE(captured.waitFor(loudFrames));
    input.stop();
    const std::vector<float> s = captured.samples();
    size_t first = 0;
    // The wait above guarantees at least one loud sample, so this scan stays inside the vector.
    while (std::fabs(s[first]) <= 0.01f)
        ++first;
    // 0.25 s from the middle of the tone.
    const size_t from = first / 2 * 2 + kRate / 20 * 2, to = from + kRate / 4 * 2;
    ASSERT_LE(to, s.size());
    float peak = 0;
    double squares = 0;
    std::vector<double> crossings;  // upward zero crossings, interpolated, in frames
    for (size_t i = from; i < to; i += 2) {
        // Both channels were written from the same value, so every frame's left and right samples
        // must be equal.
        EXPECT_EQ(s[i], s[i + 1]);
        peak = std::max(peak, std::fabs(s[i]));
        squares += static_cast<double>(s[i]) * s[i];
        if (i > from && s[i - 2] < 0 && s[i] >= 0)
            crossings.push_back((i - 2) / 2.0 + s[i - 2] / (s[i - 2] - s[i]));
    }
    EXPECT_NEAR(peak, 0.5, 0.001);
    // A sine with peak 0.5 has an RMS of 0.5 / √2 ≈ 0.3536; the divisor is the frame count, 11025.
    EXPECT_NEAR(std::sqrt(squares / ((to - from) / 2)), 0.5 / std::sqrt(2.0), 0.002);
    ASSERT_GT(crossings.size(), 100u);
    // There are n - 1 whole periods between the first and last crossing: 249 periods spanning
    // 10980.9 frames give 249 × 44100 / 10980.9 = 1000 Hz.
    const double hz = (crossings.size() - 1) * kRate / (crossings.back() - crossings.front());
    EXPECT_NEAR(hz, 1000.0, 0.5);
}

// Each format gets its own pipe source fed two raw stereo frames; the four floats must match
// exactly, so integer samples are expected divided by their full scale with no further rounding.
TEST_F(PulseCapture, ExactSamplesOfEachFormatArriveScaled)
{
    struct Case {
        const char* format;
        std::vector<unsigned char> bytes;  // two stereo frames
        std::vector<float> expected;
    };
    // One step of a 16-, 24- and 32-bit integer sample, on a scale where full scale is 1.0.
    const float two15 = 1.0f / 32768, two23 = 1.0f / 8388608, two31 = 1.0f / 2147483648.0f;
    const Case cases[] = {
        {"s16le",
         {0x00, 0x80, 0xff, 0x7f, 0x01, 0x00, 0xfe, 0xff},
         {-1.0f, 32767 * two15, two15, -2 * two15}},
        {"s16be",
         {0x80, 0x00, 0x7f, 0xff, 0x00, 0x01, 0xff, 0xfe},
         {-1.0f, 32767 * two15, two15, -2 * two15}},
        {"s24le",
         {0x00, 0x00, 0x80, 0xff, 0xff, 0x7f, 0x01, 0x00, 0x00, 0xff, 0xff, 0xff},
         {-1.0f, 8388607 * two23, two23, -two23}},
        {"s32le",
         {0x00, 0x00, 0x00, 0x80, 0xff, 0xff, 0xff, 0x7f, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0},
         {-1.0f, 1.0f, 256 * two31, -0.5f}},
        // 24 valid bits in a 32-bit word, read as 32 bits with the valid bits on top
        {"s24-32le",
         {0x00, 0x00, 0x80, 0x00, 0xff, 0xff, 0x7f, 0x00, 0x01, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00},
         {-1.0f, 8388607 * two23, two23, -two23}},
        {"float32le",
         {0x00, 0x00, 0x80, 0x3e, 0x00, 0x00, 0xc0, 0xbf, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3f},
         {0.25f, -1.5f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        std::string name = std::string("pipe_") + c.format;
        // Keeps dashes out of the source name: "s24-32le" becomes "pipe_s24_32le".
        std::replace(name.begin(), name.end(), '-', '_');
        ASSERT_GE(loadPipe(name, c.format), 0) << c.format;
        PulseCaptureDevice input(server());
        Captured captured;
        ASSERT_TRUE(input.start({name, "", false, false}, {}, captured.onData(2), captured.onError()))
            << c.format;
        writePipe(name, c.bytes);
        // Four floats are both stereo frames.
        ASSERT_TRUE(captured.waitFor([](const std::vector<float>& s, auto&) { return s.size() >= 4; }))
            << c.format;
        input.stop();
        EXPECT_EQ(captured.samples(), c.expected) << c.format;
        // The bytes must arrive as real data, never counted as silent buffers.
        EXPECT_EQ(input.counters().silentBuffers, 0u) << c.format;
    }
}

// Covers a plain source and a sink read through its monitor. Unloading the module must produce a
// single DeviceLost, and the capture thread must stop by itself.
TEST_F(PulseCapture, RemovedDeviceIsReportedLostOnce)
{
    struct Case {
        const char* module;
        std::string arguments;
        AudioDevice device;
    };
    const Case cases[] = {
        {"module-pipe-source",
         "source_name=gone file=" + m_daemon.file("gone") + " rate=48000 channels=2",
         {"gone", "", false, false}},
        {"module-null-sink", "sink_name=gone rate=48000 channels=2", {"gone", "", false, true}},
    };
    for (const Case& c : cases) {
        const int module = m_daemon.loadModule(c.module, c.arguments);
        ASSERT_GE(module, 0);
        PulseCaptureDevice input(server());
        Captured captured;
        ASSERT_TRUE(input.start(c.device, {}, captured.onData(2), captured.onError())) << c.module;
        ASSERT_TRUE(m_daemon.unloadModule(module));
        ASSERT_TRUE(captured.waitFor([](auto&, const std::vector<CaptureError>& e) { return !e.empty(); }));
        // The thread clears its running flag on its own, before stop is called.
        EXPECT_TRUE(waitStopped(input));
        // Calling stop after the thread has ended must add no second error, as the check below
        // requires.
        input.stop();
        EXPECT_EQ(captured.errors(), std::vector<CaptureError>{CaptureError::DeviceLost}) << c.module;
        // It stayed lost: nothing was moved to another device.
        EXPECT_TRUE(m_daemon.pactl({"list", "short", "source-outputs"}).second.empty());
    }
}

// Losing the whole server counts as the same single DeviceLost as losing one device.
TEST_F(PulseCapture, KilledServerIsADeviceLost)
{
    PulseCaptureDevice input(server());
    Captured captured;
    ASSERT_TRUE(input.start({}, {}, captured.onData(2), captured.onError()));
    m_daemon.kill();
    ASSERT_TRUE(captured.waitFor([](auto&, const std::vector<CaptureError>& e) { return !e.empty(); }));
    EXPECT_TRUE(waitStopped(input));
    EXPECT_EQ(captured.errors(), std::vector<CaptureError>{CaptureError::DeviceLost});
}

TEST_F(PulseCapture, UnsupportedSampleFormatsAreRefused)
{
    for (const char* format : {"u8", "alaw", "ulaw"}) {
        const std::string sink = std::string("sink_") + format;
        ASSERT_GE(m_daemon.loadModule("module-null-sink", "sink_name=" + sink + " format=" + format), 0);
        PulseCaptureDevice input(server());
        Captured captured;
        // Checked right after start returns, without waitFor, so the error must already have been
        // reported during start.
        EXPECT_FALSE(input.start({sink, "", false, true}, {}, captured.onData(2), captured.onError()))
            << format;
        EXPECT_EQ(captured.errors(), std::vector<CaptureError>{CaptureError::UnsupportedFormat}) << format;
        EXPECT_FALSE(input.isRunning());
    }
}

TEST_F(PulseCapture, IdleLoopbackDeliversSilentBuffers)
{
    PulseCaptureDevice input(server());
    Captured captured;
    ASSERT_TRUE(input.start({"studio", "", false, true}, {}, captured.onData(2), captured.onError()));
    // 2 × 4410 floats are 0.1 s of stereo at 44100 Hz.
    ASSERT_TRUE(captured.waitFor([](const std::vector<float>& s, auto&) { return s.size() >= 2 * 4410; }));
    input.stop();
    // An idle loopback must yield silent buffers with no discontinuities, and every sample must be
    // exactly zero.
    EXPECT_GT(input.counters().silentBuffers, 0u);
    EXPECT_EQ(input.counters().discontinuities, 0u);
    for (const float x : captured.samples())
        ASSERT_EQ(x, 0.0f);
}

TEST_F(PulseCapture, UnknownDeviceFailsWithOther)
{
    for (const bool loopback : {false, true}) {
        PulseCaptureDevice input(server());
        Captured captured;
        // Both a source and a loopback id that do not exist fail at start, with Other reported
        // during the call.
        EXPECT_FALSE(
            input.start({"no_such_device", "", false, loopback}, {}, captured.onData(2), captured.onError()));
        EXPECT_EQ(captured.errors(), std::vector<CaptureError>{CaptureError::Other});
    }
}

// Without a server (or with one that never answers) nothing hangs and nothing is started.
TEST(PulseWithoutServer, EmptyListAndFailedStartWithinTheTimeOut)
{
    qwtest::TempDir dir;
    // A socket that accepts connections (in the kernel's backlog) but never says a word.
    const int mute = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zero-initialised, so the path stays terminated after strncpy, which copies at most one byte
    // less than the field holds.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string mutePath = dir.file("mute");
    std::strncpy(address.sun_path, mutePath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(mute, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Connections to this socket complete through the kernel backlog but are never accepted, so
    // the client can only give up on its own time-out.
    ASSERT_EQ(::listen(mute, 4), 0);

    struct Case {
        PulseServer server;
        std::chrono::milliseconds atMost;
    };
    // The first path does not exist, so connecting is refused at once, well under its 240 s
    // time-out; the second connects and then must stop after its 300 ms time-out.
    const Case cases[] = {
        // refused at once, not after the time-out; both far from what a loaded machine takes
        {{"unix:" + dir.file("nothing-here"), 240s}, 60s},
        {{"unix:" + mutePath, 300ms}, 5s},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(listAudioDevices(c.server).empty()) << c.server.address;
        PulseCaptureDevice input(c.server);
        Captured captured;
        EXPECT_FALSE(input.start({}, {}, captured.onData(2), captured.onError()));
        EXPECT_EQ(captured.errors(), std::vector<CaptureError>{CaptureError::Other});
        // The bound covers both the listing and the failed start.
        EXPECT_LT(std::chrono::steady_clock::now() - start, c.atMost) << c.server.address;
    }
    ::close(mute);

    // The usual lookup finds no server in an empty runtime folder and does not start one.
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    ::setenv("HOME", dir.path().c_str(), 1);
    ::unsetenv("PULSE_SERVER");
    // With an empty address, the default lookup only looks in the emptied runtime and home
    // folders. These variables stay set for the rest of the process.
    EXPECT_TRUE(listAudioDevices({"", 2s}).empty());
    // No native socket appears, so no daemon was started by the lookup.
    EXPECT_FALSE(std::filesystem::exists(dir.file("pulse/native")));
}

}  // namespace
}  // namespace kestrelux::pulse
