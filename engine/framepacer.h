#pragma once

#include <cstdint>

namespace kestrelux {

// Holds a video thread to a steady frame rate on the monotonic clock. Used by one thread only.
class FramePacer {
public:
    // The time source behind the pacer; tests hand in one they move by hand.
    class Clock {
    public:
        virtual ~Clock() = default;
        virtual int64_t nowNs() const = 0;
        // Must not return before the time has passed.
        virtual void sleepNs(int64_t durationNs) = 0;
        virtual void yield() = 0;
    };
    // The process's monotonic clock (stateless, shared by every pacer).
    static Clock& steadyClock();

    static constexpr unsigned kDefaultFps = 30;
    static constexpr int64_t kSpinNs = 2'000'000;  // the last 2 ms are waited by yielding

    explicit FramePacer(Clock& clock = steadyClock()) : m_clock(clock) {}

    // fps 0 means 30. The first waitNext returns one interval after this call.
    void start(unsigned fps);
    // Waits for the next frame slot; returns the number of whole slots that were already past and
    // skipped (then it does not wait).
    uint64_t waitNext();
    // Nothing to undo on this platform; kept so that each run has a clear end.
    void stop() {}

    int64_t intervalNs() const { return m_intervalNs; }
    // The current frame's scheduled time on the pacer's clock.
    int64_t deadline() const { return m_deadlineNs; }

private:
    Clock& m_clock;
    int64_t m_intervalNs = 1'000'000'000 / kDefaultFps;
    int64_t m_deadlineNs = 0;
};

// Sleeps on the monotonic clock for at least the given time; never wakes early.
void sleepFor(int64_t durationNs);

}  // namespace kestrelux
