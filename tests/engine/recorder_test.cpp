/*
 * Tests Recorder writing FLAC and MP3 files from a stereo 1 kHz tone. The recorder is given a fake
 * clock and a free-space function, and feed moves the clock forward with the audio, so time-based
 * splits and disk checks follow audio time. Results are judged by file names, finishedFiles, the
 * recorder's messages, and the external flac, metaflac and ffprobe tools. Write failures are made
 * real in a forked child with a file size limit. A global environment sets TZ to UTC before any
 * test, so the names derived from the clock do not depend on the machine.
 */
#include "engine/recorder.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrelux {
namespace {

constexpr uint32_t kRate = 44100;
// 1152 frames per block, so one second of audio is 38 whole blocks.
constexpr size_t kBlock = 1152;

// 2026-03-09 14:05:07 in the test's time zone (UTC, set below)
constexpr long long kStart = 1773065107;

class TimeZoneUtc : public ::testing::Environment {
public:
    // tzset makes the TZ change take effect for the local-time conversions that follow.
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};
// Registered during static initialisation, so it runs before every test; Google Test takes
// ownership of the object.
[[maybe_unused]] const auto* const kUtc = ::testing::AddGlobalTestEnvironment(new TimeZoneUtc);

// The lambda reads now through this, so the recorder sees every later change; the clock must
// outlive the recorder, which each test ensures by declaring it first.
struct FakeClock {
    long long now = kStart;
    Recorder::Clock function()
    {
        return [this] { return now; };
    }
};

// Interleaved stereo with both channels equal. The phase carries over between calls, so
// consecutive blocks join without a jump.
std::vector<float> toneBlock(size_t frames, uint64_t& phase)
{
    std::vector<float> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i, ++phase) {
        const float v =
            0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(phase) / kRate));
        samples[2 * i] = samples[2 * i + 1] = v;
    }
    return samples;
}

// Feeds about `seconds` of a tone, advancing the clock with the audio.
bool feed(Recorder& recorder, FakeClock& clock, double seconds, uint64_t& phase)
{
    // Truncates to whole blocks: 2.0 s gives 88200 / 1152 = 76 blocks, that is 87552 frames.
    const auto blocks = static_cast<size_t>(seconds * kRate / kBlock);
    for (size_t b = 0; b < blocks; ++b) {
        const std::vector<float> samples = toneBlock(kBlock, phase);
        // Stops at the first refused write and reports false, which the write-failure tests turn
        // into "ended".
        if (!recorder.write(samples.data(), kBlock)) return false;
        // Whole seconds of audio so far: after 87552 frames the clock reads kStart + 1.
        clock.now = kStart + static_cast<long long>(phase / kRate);
    }
    return true;
}

// Leaves the pattern at its default, which the FLAC test expects to yield the time followed by the
// station name.
Recorder::Config configIn(const qwtest::TempDir& dir, int format)
{
    Recorder::Config config;
    config.format = format;
    config.encoder.sampleRate = kRate;
    config.encoder.channels = 2;
    config.directory = dir.path();
    config.station = "Radio One";
    return config;
}

// Always reports 100 GB free, far above any disk limit.
FreeSpaceFunction plenty()
{
    return [](const std::filesystem::path&) { return std::optional<unsigned long long>(100'000'000'000ULL); };
}

// The total sample count metaflac shows must equal the frames fed, which shows the header was
// rewritten after the audio ended.
TEST(Recorder, FlacFileIsNamedTaggedAndPatched)
{
    QW_REQUIRE_PROGRAM("flac");
    qwtest::TempDir dir;
    FakeClock clock;
    Recorder recorder(clock.function(), plenty());
    recorder.setTitle("Artist", "First Song");
    ASSERT_TRUE(recorder.start(configIn(dir, kFormatFlac))) << recorder.lastMessage().render();
    uint64_t phase = 0;
    ASSERT_TRUE(feed(recorder, clock, 2.0, phase));
    ASSERT_TRUE(recorder.stop()) << recorder.lastMessage().render();
    ASSERT_EQ(recorder.finishedFiles().size(), 1u);
    const std::filesystem::path file = recorder.finishedFiles().front();
    EXPECT_EQ(file.filename(), "2026-03-09 14-05-07 - Radio One.flac");
    EXPECT_EQ(recorder.bytesWritten(), static_cast<int64_t>(std::filesystem::file_size(file)));
    const auto [code, out] = qwtest::runCommand({"flac", "-t", "-s", file.string()});
    EXPECT_EQ(code, 0) << out;
    const auto [metaCode, meta] =
        qwtest::runCommand({"metaflac", "--show-total-samples", "--show-tag=TITLE", file.string()});
    EXPECT_EQ(metaCode, 0) << meta;
    EXPECT_NE(meta.find(std::to_string(phase)), std::string::npos) << meta;
    EXPECT_NE(meta.find("First Song"), std::string::npos) << meta;
}

// The second file name has ':' and '?' replaced by '-', while its title tag keeps them; the
// station appears among the title and album tags.
TEST(Recorder, SplitsOnTitleWithNewNameAndTags)
{
    QW_REQUIRE_PROGRAM("ffprobe");
    qwtest::TempDir dir;
    FakeClock clock;
    Recorder recorder(clock.function(), plenty());
    Recorder::Config config = configIn(dir, kFormatMp3);
    config.pattern = "%artist% - %title%.%ext%";
    config.splitOnTitleChange = true;
    recorder.setTitle("Artist", "One");
    ASSERT_TRUE(recorder.start(config));
    uint64_t phase = 0;
    ASSERT_TRUE(feed(recorder, clock, 1.0, phase));
    recorder.setTitle("Artist", "Two: Part?");
    ASSERT_TRUE(feed(recorder, clock, 1.0, phase));
    ASSERT_TRUE(recorder.stop());
    ASSERT_EQ(recorder.finishedFiles().size(), 2u);
    EXPECT_EQ(recorder.finishedFiles()[0].filename(), "Artist - One.mp3");
    EXPECT_EQ(recorder.finishedFiles()[1].filename(), "Artist - Two- Part-.mp3");
    const auto [code, out] =
        qwtest::runCommand({"ffprobe", "-v", "error", "-show_entries", "format_tags=title,album", "-of",
                            "default=nw=1", recorder.finishedFiles()[1].string()});
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Two: Part?"), std::string::npos) << out;
    EXPECT_NE(out.find("Radio One"), std::string::npos) << out;
}

// 5 s feeds 191 blocks, so the clock reaches kStart + 4 and three files are expected; the repeated
// name gains " (2)" and " (3)".
TEST(Recorder, SplitsByTimeAndKeepsNamesUnique)
{
    qwtest::TempDir dir;
    FakeClock clock;
    Recorder recorder(clock.function(), plenty());
    Recorder::Config config = configIn(dir, kFormatMp3);
    config.pattern = "show.%ext%";
    config.splitSeconds = 2;
    ASSERT_TRUE(recorder.start(config));
    uint64_t phase = 0;
    ASSERT_TRUE(feed(recorder, clock, 5.0, phase));
    ASSERT_TRUE(recorder.stop());
    ASSERT_EQ(recorder.finishedFiles().size(), 3u);
    EXPECT_EQ(recorder.finishedFiles()[0].filename(), "show.mp3");
    EXPECT_EQ(recorder.finishedFiles()[1].filename(), "show (2).mp3");
    EXPECT_EQ(recorder.finishedFiles()[2].filename(), "show (3).mp3");
}

TEST(Recorder, DiskSpaceRules)
{
    qwtest::TempDir dir;
    FakeClock clock;
    unsigned long long freeBytes = 150'000'000;
    int checks = 0;
    // Counts every free-space query, so the test can tell when a check actually ran.
    Recorder recorder(clock.function(), [&](const std::filesystem::path&) {
        ++checks;
        return std::optional<unsigned long long>(freeBytes);
    });
    // With 150 MB free, start is refused.
    EXPECT_FALSE(recorder.start(configIn(dir, kFormatFlac)));
    EXPECT_EQ(recorder.lastMessage().render(), "The recording disk is too full to start a recording.");

    freeBytes = 1'500'000'000;
    ASSERT_TRUE(recorder.start(configIn(dir, kFormatFlac)));
    uint64_t phase = 0;
    ASSERT_TRUE(feed(recorder, clock, 6.0, phase));
    const std::string warning = recorder.takeMessage().render();
    EXPECT_TRUE(warning.starts_with("The recording disk is running low: 1.5 GB free, enough for about "))
        << warning;
    ASSERT_TRUE(feed(recorder, clock, 6.0, phase));
    EXPECT_TRUE(recorder.takeMessage().isEmpty()) << "the warning comes once per entry into the low state";

    // clock going backwards: no check until 5 s after the last one are reached again
    const int before = checks;
    clock.now -= 100;
    std::vector<float> block = toneBlock(kBlock, phase);
    ASSERT_TRUE(recorder.write(block.data(), kBlock));
    EXPECT_EQ(checks, before);

    freeBytes = 100'000'000;
    // Moving 100 s past the earlier time passes the check interval, so this write queries free
    // space, finds 100 MB and ends the recording.
    clock.now += 200;
    EXPECT_FALSE(recorder.write(block.data(), kBlock));
    EXPECT_FALSE(recorder.isActive());
    const std::string stopped = recorder.lastMessage().render();
    EXPECT_EQ(
        stopped,
        "Only 100.0 MB free on the recording disk. Recording has stopped and the file was closed cleanly.");
    // The stop message is both the last message and the one taken, and the file still counts as
    // finished.
    EXPECT_EQ(recorder.takeMessage().render(), stopped);
    ASSERT_EQ(recorder.finishedFiles().size(), 1u);
    if (!qwtest::findProgram("flac").empty()) {
        const auto [code, out] =
            qwtest::runCommand({"flac", "-t", "-s", recorder.finishedFiles()[0].string()});
        EXPECT_EQ(code, 0) << "the header is still patched: " << out;
    }
}

TEST(Recorder, FolderThatCannotBeCreated)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("plainfile"), "x");
    // The clock is left empty; start fails on the folder.
    Recorder recorder({}, plenty());
    Recorder::Config config = configIn(dir, kFormatMp3);
    config.directory = dir.file("plainfile") + "/sub";
    EXPECT_FALSE(recorder.start(config));
    EXPECT_TRUE(recorder.lastMessage().render().starts_with("Cannot create the recording folder: "));
    EXPECT_FALSE(recorder.isActive());
}

// Runs `body` in a child process whose files may not grow beyond `limitBytes` (root ignores permission
// bits, a size limit does not), and returns what the child wrote to its result file.
std::string inChildWithFileSizeLimit(rlim_t limitBytes, const std::string& resultPath,
                                     const std::function<std::string()>& body)
{
    // The child ignores SIGXFSZ, so writes beyond the limit fail with an error instead of killing
    // the process. The limit is lifted again before the result file is written, and _exit skips
    // the test framework's exit handlers in the child.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const std::string result = [&] {
            // the result file is written before the limit applies
            const rlimit limit{limitBytes, limitBytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return body();
        }();
        const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &none);
        qwtest::writeFile(resultPath, result);
        ::_exit(0);
    }
    // The result file is read only after waitpid returns, once the child has finished it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return qwtest::readFile(resultPath);
}

TEST(Recorder, WriteFailureEndsTheRecording)
{
    qwtest::TempDir dir;
    // 100000 bytes are far less than 20 s of MP3, so a write fails during feeding; stop still
    // succeeds, but no file is listed as finished.
    const std::string result = inChildWithFileSizeLimit(100'000, dir.file("result"), [&] {
        FakeClock clock;
        Recorder recorder(clock.function(), plenty());
        Recorder::Config config = configIn(dir, kFormatMp3);
        config.pattern = "broken.%ext%";
        if (!recorder.start(config)) return std::string("start failed");
        uint64_t phase = 0;
        const bool fed = feed(recorder, clock, 20.0, phase);
        const bool stopped = recorder.stop();
        return std::string(fed ? "fed" : "ended") + "|" + (stopped ? "stopped" : "stop failed") + "|" +
               std::to_string(recorder.finishedFiles().size()) + "|" + recorder.lastMessage().render();
    });
    EXPECT_EQ(result, "ended|stopped|0|Writing to " + dir.file("broken.mp3") + " failed. Is the disk full?");
}

TEST(Recorder, FailureWhileFinishingIsNotReportedAsSaved)
{
    qwtest::TempDir dir;
    // less than the stream buffers before its first flush: the failure only shows when the file closes
    const std::string result = inChildWithFileSizeLimit(1000, dir.file("result"), [&] {
        FakeClock clock;
        Recorder recorder(clock.function(), plenty());
        Recorder::Config config = configIn(dir, kFormatMp3);
        config.pattern = "short.%ext%";
        if (!recorder.start(config)) return std::string("start failed");
        uint64_t phase = 0;
        const bool fed = feed(recorder, clock, 1.0, phase);
        const bool stopped = recorder.stop();
        return std::string(fed ? "fed" : "ended") + "|" + (stopped ? "stopped" : "stop failed") + "|" +
               std::to_string(recorder.finishedFiles().size()) + "|" + recorder.lastMessage().render();
    });
    EXPECT_EQ(result, "fed|stop failed|0|Writing to " + dir.file("short.mp3") + " failed. Is the disk full?");
}

}  // namespace
}  // namespace kestrelux
