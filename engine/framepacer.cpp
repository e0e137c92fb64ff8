/*
 * Paces a thread on a fixed frame grid. start sets the interval and anchors the deadline at the
 * current clock reading. Each waitNext moves the deadline one interval on, then sleeps and yields
 * until the deadline is reached, or jumps over slots that are already gone. sleepFor does the
 * steady clock's sleeping in whole milliseconds.
 */
#include "engine/framepacer.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace kestrelux {

namespace {

int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class SteadyClock final : public FramePacer::Clock {
public:
    int64_t nowNs() const override { return steadyNowNs(); }
    void sleepNs(int64_t durationNs) override { sleepFor(durationNs); }
    void yield() override { std::this_thread::yield(); }
};

}  // namespace

FramePacer::Clock& FramePacer::steadyClock()
{
    static SteadyClock clock;
    return clock;
}

void FramePacer::start(unsigned fps)
{
    // Example: 60 fps gives 16'666'666 ns; the integer division drops about 0.67 ns per frame.
    m_intervalNs = 1'000'000'000 / static_cast<int64_t>(fps == 0 ? kDefaultFps : fps);
    m_deadlineNs = m_clock.nowNs();
}

uint64_t FramePacer::waitNext()
{
    m_deadlineNs += m_intervalNs;
    const int64_t now = m_clock.nowNs();
    if (now >= m_deadlineNs) {
        // Late: stay on the slot grid and skip the slots already gone instead of bursting frames.
        const int64_t skipped = (now - m_deadlineNs) / m_intervalNs;
        m_deadlineNs += skipped * m_intervalNs;
        return static_cast<uint64_t>(skipped);
    }
    const int64_t remaining = m_deadlineNs - now;
    if (remaining > kSpinNs) m_clock.sleepNs(remaining - kSpinNs);
    while (m_clock.nowNs() < m_deadlineNs)
        m_clock.yield();
    return 0;
}

void sleepFor(int64_t durationNs)
{
    const int64_t start = steadyNowNs();
    // Clamps so start plus duration cannot overflow; a negative duration counts as zero.
    const int64_t target = durationNs > std::numeric_limits<int64_t>::max() - start
                               ? std::numeric_limits<int64_t>::max()
                               : start + std::max<int64_t>(durationNs, 0);
    constexpr int64_t kMaxStepMs = 86'400'000;  // one day per call
    for (;;) {
        const int64_t now = steadyNowNs();
        if (now >= target) return;
        // Rounds up to whole milliseconds so no step ends before target; the loop reads the clock
        // again and sleeps until target is reached.
        const int64_t remainingMs = std::min((target - now + 999'999) / 1'000'000, kMaxStepMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(remainingMs));
    }
}

}  // namespace kestrelux
