/*
 * Tests the silent and demo audio input's pacing and output against a scripted clock that moves
 * only when the input waits. ScriptedClock records each deadline in a Shared that the test owns,
 * jumps its time to that deadline plus a scripted lateness, and after a set number of waits parks
 * the input thread until stop is asked, signalling parkedChanged. Blocks collects every delivered
 * block. Each test starts the input, waits for the park through waitParked, stops it, and compares
 * deadlines, block sizes and samples; the last test runs on the input's own clock.
 */
#include "engine/silentaudioinput.h"

#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace kestrelux {
namespace {

using namespace std::chrono_literals;
using TimePoint = SilentAudioInput::TimePoint;

// Time that moves only when the input waits: each wait ends at its deadline plus a scripted lateness,
// and after `waits` waits the input is parked until it is stopped.
class ScriptedClock final : public SilentAudioInput::Clock {
public:
    // Reached from the test thread and the input thread, so every member is read or written under
    // mutex; it must outlive the clock that refers to it.
    struct Shared {
        std::mutex mutex;
        std::condition_variable parkedChanged;
        bool parked = false;
        std::vector<TimePoint> deadlines;
    };

    ScriptedClock(Shared& shared, size_t waits, std::vector<std::chrono::nanoseconds> lateness)
        : m_shared(shared), m_waits(waits), m_lateness(std::move(lateness))
    {}
    TimePoint now() override { return m_now; }
    // Once the wait limit is reached, the shared mutex is released before parking on the input's
    // own condition variable, so a stop can wake it; time is not moved then.
    void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint deadline,
                   const std::function<bool()>& stopAsked) override
    {
        std::unique_lock shared(m_shared.mutex);
        if (m_shared.deadlines.size() == m_waits) {
            m_shared.parked = true;
            m_shared.parkedChanged.notify_all();
            shared.unlock();
            wake.wait(lock, stopAsked);
            return;
        }
        // The index picks the lateness: lateness {0ns, 150ms} makes the second wait, at deadline
        // 20 ms, end at 170 ms.
        const size_t i = m_shared.deadlines.size();
        m_shared.deadlines.push_back(deadline);
        m_now = deadline + (i < m_lateness.size() ? m_lateness[i] : 0ns);
    }

    static constexpr TimePoint kStart = TimePoint(100s);

private:
    Shared& m_shared;
    const size_t m_waits;
    const std::vector<std::chrono::nanoseconds> m_lateness;
    // Starts at kStart, 100 s, and is read back only as deadlines relative to it.
    TimePoint m_now = kStart;  // input's thread only
};

struct Blocks {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<uint32_t> frames;
    std::vector<float> samples;
    // The 60 s bound matters only on failure; true once at least count blocks have arrived.
    bool wait(size_t count)
    {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 60s, [&] { return frames.size() >= count; });
    }
    IAudioInput::DataCallback callback(uint16_t channels)
    {
        return [this, channels](const float* data, uint32_t n) {
            const std::lock_guard lock(mutex);
            frames.push_back(n);
            // Samples are interleaved, so a block adds n * channels floats.
            samples.insert(samples.end(), data, data + static_cast<size_t>(n) * channels);
            arrived.notify_all();
        };
    }
};

bool waitParked(ScriptedClock::Shared& shared)
{
    std::unique_lock lock(shared.mutex);
    return shared.parkedChanged.wait_for(lock, 60s, [&] { return shared.parked; });
}

TEST(SilentAudioInput, KeepsA10msRhythmAndSkipsBlocksMissedBy200msOrMore)
{
    struct Case {
        std::vector<std::chrono::nanoseconds> lateness;    // per wait
        std::vector<std::chrono::milliseconds> deadlines;  // of the waits, after the start
        size_t blocks;                                     // delivered until the input is parked
    };
    // Case two traced: one block at 0, one after the 10 ms wait, then time reaches 170 ms, so the
    // blocks due at 20 through 170 ms, 16 of them, come at once, and two more follow at 180 and
    // 190 ms, 20 in all. With 200 ms late, time reaches 220 ms, one block is sent and the next
    // deadline is 230 ms.
    const Case cases[] = {
        {{}, {10ms, 20ms, 30ms, 40ms}, 5},
        // late, but under 200 ms: the blocks up to now are made up at once, then the rhythm goes on
        {{0ns, 150ms}, {10ms, 20ms, 180ms, 190ms}, 20},
        {{0ns, 199'999'999ns}, {10ms, 20ms, 220ms, 230ms}, 24},
        // 200 ms or more: resume from now without a burst of missed blocks
        {{0ns, 200ms}, {10ms, 20ms, 230ms, 240ms}, 5},
        {{5s}, {10ms, 5020ms, 5030ms, 5040ms}, 5},
    };
    for (const Case& c : cases) {
        ScriptedClock::Shared shared;
        SilentAudioInput input(false,
                               std::make_unique<ScriptedClock>(shared, c.deadlines.size(), c.lateness));
        Blocks blocks;
        // At 48000 Hz a block is 480 frames, 10 ms.
        ASSERT_TRUE(input.start({}, {48000, 2}, blocks.callback(2), nullptr));
        ASSERT_TRUE(waitParked(shared));
        input.stop();
        EXPECT_FALSE(input.isRunning());
        std::vector<std::chrono::milliseconds> got;
        for (const TimePoint d : shared.deadlines)
            got.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(d - ScriptedClock::kStart));
        EXPECT_EQ(got, c.deadlines);
        EXPECT_EQ(blocks.frames.size(), c.blocks);
    }
}

TEST(SilentAudioInput, BlockSizeFollowsTheFormatAndSilenceIsZero)
{
    struct Case {
        AudioFormat requested;
        AudioFormat used;
        uint32_t frames;
    };
    // Frames per block are rate / 100, rounded down: 22050 gives 220. A zero rate becomes 48000
    // and zero channels become 2.
    const Case cases[] = {
        {{44100, 1}, {44100, 1}, 441},
        {{0, 0}, {48000, 2}, 480},
        {{22050, 0}, {22050, 2}, 220},
        {{0, 6}, {48000, 6}, 480},
    };
    for (const Case& c : cases) {
        ScriptedClock::Shared shared;
        SilentAudioInput input(
            false, std::make_unique<ScriptedClock>(shared, 2, std::vector<std::chrono::nanoseconds>{}));
        Blocks blocks;
        bool errorCalled = false;
        ASSERT_TRUE(input.start({"ignored", "x", false, false}, c.requested, blocks.callback(c.used.channels),
                                [&](CaptureError) { errorCalled = true; }));
        EXPECT_EQ(input.format(), c.used);
        ASSERT_TRUE(waitParked(shared));
        input.stop();
        EXPECT_EQ(blocks.frames, std::vector<uint32_t>(3, c.frames));
        EXPECT_EQ(blocks.samples, std::vector<float>(3 * c.frames * c.used.channels, 0.0f));
        EXPECT_FALSE(errorCalled);
        EXPECT_EQ(input.counters().discontinuities + input.counters().silentBuffers, 0u);
    }
}

TEST(SilentAudioInput, DemoPlaysTheChordOnEveryChannelWithoutRestartingIt)
{
    ScriptedClock::Shared shared;
    SilentAudioInput input(
        true, std::make_unique<ScriptedClock>(shared, 1, std::vector<std::chrono::nanoseconds>{}));
    Blocks blocks;
    // One wait before parking gives two blocks, 20 frames.
    ASSERT_TRUE(input.start({}, {1000, 3}, blocks.callback(3), nullptr));  // 10 frames a block
    ASSERT_TRUE(waitParked(shared));
    input.stop();
    // Cleared so the second waitParked sees the new park; the clock already holds its one
    // deadline, so the second run parks at its first wait, after one block.
    shared.parked = false;
    // A second run (parked after its first block) continues the chord where the first stopped.
    ASSERT_TRUE(input.start({}, {1000, 3}, blocks.callback(3), nullptr));
    ASSERT_TRUE(waitParked(shared));
    input.stop();
    ASSERT_EQ(blocks.samples.size(), 3u * 10 * 3);
    // Frame indices run across both runs, 0 to 29, and every channel carries the same sample at
    // frame / 1000 s.
    for (size_t frame = 0; frame < 30; ++frame)
        for (size_t ch = 0; ch < 3; ++ch)
            ASSERT_EQ(blocks.samples[frame * 3 + ch], SilentAudioInput::demoSample(frame / 1000.0)) << frame;
}

TEST(SilentAudioInput, SecondStartIsRefusedAndStopEndsOnTheSteadyClock)
{
    SilentAudioInput input(false);
    Blocks first, second;
    ASSERT_TRUE(input.start({}, {44100, 1}, first.callback(1), nullptr));
    // A start while running is refused and leaves the first format in place.
    EXPECT_FALSE(input.start({}, {8000, 2}, second.callback(2), nullptr));
    EXPECT_EQ(input.format(), (AudioFormat{44100, 1}));
    ASSERT_TRUE(first.wait(3));
    EXPECT_TRUE(input.isRunning());
    input.stop();
    EXPECT_FALSE(input.isRunning());
    // Stop is called again on a stopped input; the check below confirms the refused start's
    // callback never got a block.
    input.stop();
    EXPECT_TRUE(second.frames.empty());
    EXPECT_EQ(first.frames.front(), 441u);
}

}  // namespace
}  // namespace kestrelux
