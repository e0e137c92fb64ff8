#include "engine/recordingwriter.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace kestrelux {
namespace {

using namespace std::chrono_literals;

constexpr AudioFormat kFormat{48000, 2};
constexpr size_t kBlock = RecordingWriter::kBlockFrames;
constexpr long long kStart = 1773065107;
// A queue of 100 ms holds five blocks (the one being written among them).
constexpr auto kFiveBlocks = 100ms;

// Holds the writer's thread inside the recorder's disk check, which the recorder makes once its
// clock has moved 5 s on: the test decides when the "disk" answers and how full it is.
class DiskGate {
public:
    FreeSpaceFunction function()
    {
        return [this](const std::filesystem::path&) {
            std::unique_lock lock(m_mutex);
            ++m_entered;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
            return std::optional<unsigned long long>(m_freeBytes);
        };
    }
    void close(long long& clock)
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = false;
        }
        clock += 10;  // the next write checks the disk
    }
    bool waitEntered(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_entered >= count; });
    }
    void open(unsigned long long freeBytes = 100'000'000'000ULL)
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
            m_freeBytes = freeBytes;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_open = true;
    unsigned long long m_freeBytes = 100'000'000'000ULL;
};

// What the writer reports, in order, with whether it still recorded at that moment.
class Reports {
public:
    RecordingWriter::Report function(const RecordingWriter* const& writer)
    {
        return [this, &writer](const Message& message) {
            std::lock_guard lock(m_mutex);
            m_texts.push_back(message.render() + (writer->isActive() ? " [active]" : ""));
            m_messages.push_back(message);
            m_changed.notify_all();
        };
    }
    bool waitFor(size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_texts.size() >= count; });
    }
    std::vector<std::string> texts()
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }
    std::vector<Message> messages()
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_texts;
    std::vector<Message> m_messages;
};

enum class RecorderClock { Writing, SoundCameIn };

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override { QW_REQUIRE_PROGRAM("metaflac"); }

    // A started FLAC recording named after the title, and its writer. RecorderClock::SoundCameIn gives the
    // recorder the time each block was pushed at, as the session does; else the time it is written at.
    std::unique_ptr<RecordingWriter> startWriter(std::chrono::milliseconds queueTime,
                                                 bool splitOnTitle = false, int64_t splitSeconds = 0,
                                                 RecorderClock clock = RecorderClock::Writing)
    {
        RecordingWriter::SoundTime soundTime;
        Recorder::Clock recorderClock = [this] { return m_clock.load(); };
        if (clock == RecorderClock::SoundCameIn) {
            soundTime.now = recorderClock;
            soundTime.current = std::make_shared<std::atomic<long long>>(m_clock.load());
            recorderClock = [time = soundTime.current] { return time->load(); };
        }
        auto recorder = std::make_unique<Recorder>(recorderClock, m_gate.function());
        Recorder::Config config;
        config.format = kFormatFlac;
        config.encoder.sampleRate = kFormat.sampleRate;
        config.encoder.channels = kFormat.channels;
        config.directory = m_dir.path();
        config.pattern = "%title%.%ext%";
        config.splitOnTitleChange = splitOnTitle;
        config.splitSeconds = splitSeconds;
        config.diskWarnBytes = 1000;
        config.diskStopBytes = 500;
        EXPECT_TRUE(recorder->start(config)) << recorder->lastMessage().render();
        auto writer = std::make_unique<RecordingWriter>(std::move(recorder), kFormat, kFormat, queueTime,
                                                        m_reports.function(m_writer), soundTime);
        m_writer = writer.get();
        Message error;
        EXPECT_TRUE(writer->start(error)) << error.render();
        return writer;
    }
    void push(RecordingWriter& writer, int blocks)
    {
        for (int b = 0; b < blocks; ++b) {
            std::vector<float> samples(kBlock * kFormat.channels);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = 0.25f * static_cast<float>((m_pushed + i) % 97) / 97.0f;  // not silence
            m_pushed += samples.size();
            writer.push(samples.data(), kBlock);
        }
    }
    // Frames in a finished file, as the FLAC header says after closing.
    std::string framesIn(const std::string& name)
    {
        const auto [code, out] = qwtest::runCommand({"metaflac", "--show-total-samples", m_dir.file(name)});
        return code == 0 ? out : "metaflac: " + out;
    }
    void closeGate()
    {
        long long clock = m_clock.load();
        m_gate.close(clock);
        m_clock.store(clock);
    }

    qwtest::TempDir m_dir;
    std::atomic<long long> m_clock{kStart};
    DiskGate m_gate;
    Reports m_reports;
    const RecordingWriter* m_writer = nullptr;
    size_t m_pushed = 0;
};

TEST_F(WriterTest, BlocksThatFindTheQueueFullAreCountedAndTheRestIsWrittenAtFinish)
{
    auto writer = startWriter(kFiveBlocks);
    closeGate();
    push(*writer, 1);
    ASSERT_TRUE(m_gate.waitEntered(2));  // the first check was the start's
    push(*writer, 4);
    EXPECT_EQ(writer->state().lostFrames, 0u) << "five blocks fit";
    push(*writer, 3);
    EXPECT_EQ(writer->state().lostFrames, 3 * kBlock);
    EXPECT_TRUE(writer->isActive()) << "a recording that loses blocks goes on";
    EXPECT_TRUE(m_reports.texts().empty()) << "the loss is told once it is known";

    m_gate.open();
    ASSERT_TRUE(m_reports.waitFor(1));
    EXPECT_EQ(m_reports.texts()[0],
              "The recording fell behind the disk: 0.1 s of sound is missing from it. [active]");
    EXPECT_TRUE(m_reports.messages()[0].args.at(0).isDecimal) << "shown with the user's decimal separator";

    push(*writer, 2);
    writer->finish(RecordingWriter::Ending::Report);
    writer->join();
    EXPECT_TRUE(writer->isDone());
    EXPECT_FALSE(writer->isActive());
    EXPECT_EQ(m_reports.texts(),
              (std::vector<std::string>{
                  "The recording fell behind the disk: 0.1 s of sound is missing from it. [active]",
                  "Recording saved: " + m_dir.file("Unknown.flac"),
              }));
    EXPECT_EQ(framesIn("Unknown.flac"), std::to_string(7 * kBlock) + "\n")
        << "every queued block, none twice";
    const RecordingWriter::State state = writer->state();
    EXPECT_EQ(state.finishedFiles, 1u);
    EXPECT_EQ(state.lostFrames, 3 * kBlock);
    EXPECT_EQ(state.currentFile, m_dir.file("Unknown.flac"));
}

// The disk falls behind twice: the second notice tells all that is missing, as the user reads the last one.
TEST_F(WriterTest, EachLossNoticeCountsAllThatTheRecordingHasLost)
{
    auto writer = startWriter(kFiveBlocks);
    closeGate();
    push(*writer, 1);
    ASSERT_TRUE(m_gate.waitEntered(2));
    push(*writer, 4 + 3);
    m_gate.open();
    ASSERT_TRUE(m_reports.waitFor(1));  // caught up: everything queued is written

    closeGate();
    push(*writer, 1);
    ASSERT_TRUE(m_gate.waitEntered(3));
    push(*writer, 4 + 6);
    EXPECT_EQ(writer->state().lostFrames, 9 * kBlock);
    m_gate.open();
    ASSERT_TRUE(m_reports.waitFor(2));
    writer->finish(RecordingWriter::Ending::Report);
    writer->join();
    // 3 blocks are 0.072 s, all 9 are 0.216 s
    EXPECT_EQ(m_reports.texts(),
              (std::vector<std::string>{
                  "The recording fell behind the disk: 0.1 s of sound is missing from it. [active]",
                  "The recording fell behind the disk: 0.3 s of sound is missing from it. [active]",
                  "Recording saved: " + m_dir.file("Unknown.flac"),
              }));
    EXPECT_EQ(framesIn("Unknown.flac"), std::to_string(10 * kBlock) + "\n");
}

TEST_F(WriterTest, TitlesTakeEffectWhereTheyCameInTheSoundWhileTheWriterIsBehind)
{
    auto writer = startWriter(1s, true);
    closeGate();
    push(*writer, 1);
    ASSERT_TRUE(m_gate.waitEntered(2));
    push(*writer, 1);
    writer->setTitle("A", "One");
    push(*writer, 2);
    writer->setTitle("B", "Two");
    push(*writer, 2);
    m_gate.open();
    writer->finish(RecordingWriter::Ending::Report);
    writer->join();

    // a block is written before the new title is seen: the old file ends with the block after it
    EXPECT_EQ(framesIn("Unknown.flac"), std::to_string(3 * kBlock) + "\n");
    EXPECT_EQ(framesIn("One.flac"), std::to_string(2 * kBlock) + "\n");
    EXPECT_EQ(framesIn("Two.flac"), std::to_string(1 * kBlock) + "\n");
    EXPECT_EQ(m_reports.texts(), std::vector<std::string>{"Recording saved: " + m_dir.file("Two.flac")});
}

// The session gives the recorder the time each block came in: a slow disk moves no file boundary.
TEST_F(WriterTest, ASplitByTimeFallsWhereTheSoundCameInNotWhereTheDiskGotToIt)
{
    auto writer = startWriter(1s, false, 20, RecorderClock::SoundCameIn);
    closeGate();  // 10 s on
    push(*writer, 1);
    ASSERT_TRUE(m_gate.waitEntered(2));
    push(*writer, 1);
    m_clock += 30;  // 40 s on: from here the sound belongs in a new file
    push(*writer, 2);
    m_gate.open();  // the first two blocks are written only now
    writer->finish(RecordingWriter::Ending::Report);
    writer->join();

    // the split comes after the first block of the new time, as it would on a fast disk
    EXPECT_EQ(framesIn("Unknown.flac"), std::to_string(3 * kBlock) + "\n");
    EXPECT_EQ(framesIn("Unknown (2).flac"), std::to_string(kBlock) + "\n");
}

TEST_F(WriterTest, ALossIsToldBeforeTheDiskStopsTheRecordingAndTheStopBeforeTheSavedFile)
{
    auto writer = startWriter(kFiveBlocks);
    closeGate();
    push(*writer, 1);
    ASSERT_TRUE(m_gate.waitEntered(2));
    push(*writer, 6);
    EXPECT_EQ(writer->state().lostFrames, 2 * kBlock);

    m_gate.open(400);  // below the stop threshold
    ASSERT_TRUE(m_reports.waitFor(2));
    EXPECT_FALSE(writer->isActive());
    EXPECT_FALSE(writer->state().active);
    push(*writer, 2);  // a block after the end goes nowhere
    writer->finish(RecordingWriter::Ending::Report);
    writer->join();
    EXPECT_EQ(
        m_reports.texts(),
        (std::vector<std::string>{
            "The recording fell behind the disk: 0.1 s of sound is missing from it.",
            "Only 400 B free on the recording disk. Recording has stopped and the file was closed cleanly.",
            "Recording saved: " + m_dir.file("Unknown.flac"),
        }));
    EXPECT_EQ(framesIn("Unknown.flac"), std::to_string(kBlock) + "\n")
        << "the file ends where the disk ran full";
}

TEST_F(WriterTest, AReplacedRecordingEndsQuietly)
{
    auto writer = startWriter(kFiveBlocks);
    push(*writer, 2);
    writer->finish(RecordingWriter::Ending::Quiet);
    writer->join();
    EXPECT_TRUE(m_reports.texts().empty());
    EXPECT_EQ(framesIn("Unknown.flac"), std::to_string(2 * kBlock) + "\n");
}

}  // namespace
}  // namespace kestrelux
