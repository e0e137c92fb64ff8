#pragma once

#include "engine/framepacer.h"
#include "engine/silentaudioinput.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace qwtest {

// One steady clock for threads that a starved machine must not set against one another: the
// capture input, the video streamer and the RTMP sink of a test read it. It moves on only while each
// thread that keeps time with it waits on it, to the next wake-up time (at least kStepNs on), and
// never faster than real time, so that a slow machine makes the run take longer but leaves no thread
// behind the others. The test can hold it still to decide what comes first.
class LockstepClock {
public:
    static constexpr int64_t kStepNs = 20'000'000;

    // threads: how many threads keep time with the clock; it waits for each of them.
    explicit LockstepClock(int threads) : m_state(std::make_shared<State>(threads)), m_pacer(m_state)
    {
        m_runner = std::thread([state = m_state] { state->run(); });
    }
    ~LockstepClock()
    {
        m_state->end();
        m_runner.join();
    }
    LockstepClock(const LockstepClock&) = delete;
    LockstepClock& operator=(const LockstepClock&) = delete;

    int64_t nowNs() const { return m_state->nowNs(); }
    void setThreads(int threads)
    {
        m_state->update([&](State& s) { s.threads = threads; });
    }
    // Once hold returns the clock stands still until release.
    void hold()
    {
        m_state->update([](State& s) { s.held = true; });
    }
    void release()
    {
        m_state->update([](State& s) {
            s.held = false;
            s.lastStep = std::chrono::steady_clock::now();
        });
    }
    // From now on a wait ends at once and moves the clock to the wait's end: so that the threads a
    // failed assertion leaves to their destructors still finish.
    void letGo()
    {
        m_state->update([](State& s) { s.letGo = true; });
    }

    // For a video streamer, which must not outlive the clock.
    kestrelux::FramePacer::Clock& pacerClock() { return m_pacer; }
    std::unique_ptr<kestrelux::SilentAudioInput::Clock> inputClock()
    {
        return std::make_unique<InputClock>(m_state);
    }
    // An RTMP sink's clock: steady-clock nanoseconds.
    std::function<int64_t()> sinkClock()
    {
        return [state = m_state] { return state->nowNs(); };
    }

private:
    struct State {
        explicit State(int threadCount) : threads(threadCount) {}

        int64_t nowNs() const
        {
            const std::lock_guard lock(mutex);
            return now;
        }
        template <typename Change> void update(Change change)
        {
            {
                const std::lock_guard lock(mutex);
                change(*this);
            }
            changed.notify_all();
        }
        void sleepUntil(int64_t wakeNs)
        {
            std::unique_lock lock(mutex);
            if (!letGo && wakeNs > now) {
                wakeTimes.insert(wakeNs);
                changed.notify_all();
                changed.wait(lock, [&] { return now >= wakeNs || letGo; });
            }
            if (letGo) now = std::max(now, wakeNs);
        }
        void end()
        {
            update([](State& s) {
                s.ending = true;
                s.letGo = true;
            });
        }
        // The runner: one step at a time to the earliest wake-up time, once every thread waits.
        void run()
        {
            std::unique_lock lock(mutex);
            for (;;) {
                if (ending) return;
                if (letGo) {
                    wakeTimes.clear();
                    changed.wait(lock);
                    continue;
                }
                if (held || threads <= 0 || static_cast<int>(wakeTimes.size()) < threads) {
                    changed.wait(lock);
                    continue;
                }
                // Steps of at least kStep: every wake-up costs a loaded machine far more than the
                // work between two of them. A thread woken that much late keeps its rhythm.
                const int64_t next = std::max(*wakeTimes.begin(), now + kStepNs);
                const auto due = lastStep + std::chrono::nanoseconds(next - now);
                if (std::chrono::steady_clock::now() < due) {
                    changed.wait_until(lock, due);
                    continue;
                }
                now = next;
                wakeTimes.erase(wakeTimes.begin(), wakeTimes.upper_bound(now));
                lastStep = std::chrono::steady_clock::now();
                changed.notify_all();
            }
        }

        mutable std::mutex mutex;
        std::condition_variable changed;
        int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
        std::chrono::steady_clock::time_point lastStep = std::chrono::steady_clock::now();
        std::multiset<int64_t> wakeTimes;  // one for each thread that waits
        int threads = 0;
        bool held = false;
        bool letGo = false;
        bool ending = false;
    };

    class PacerClock final : public kestrelux::FramePacer::Clock {
    public:
        explicit PacerClock(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        int64_t nowNs() const override { return m_state->nowNs(); }
        void sleepNs(int64_t durationNs) override { m_state->sleepUntil(m_state->nowNs() + durationNs); }
        // The pacer yields in its last 2 ms before a frame: until the clock's next step.
        void yield() override { m_state->sleepUntil(m_state->nowNs() + 1); }

    private:
        std::shared_ptr<State> m_state;
    };

    class InputClock final : public kestrelux::SilentAudioInput::Clock {
    public:
        explicit InputClock(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        kestrelux::SilentAudioInput::TimePoint now() override
        {
            return kestrelux::SilentAudioInput::TimePoint(std::chrono::nanoseconds(m_state->nowNs()));
        }
        // The input checks for its stop after each wait, which ends while the clock runs.
        void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable&,
                       kestrelux::SilentAudioInput::TimePoint deadline, const std::function<bool()>&) override
        {
            lock.unlock();
            m_state->sleepUntil(
                std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count());
            lock.lock();
        }

    private:
        std::shared_ptr<State> m_state;
    };

    std::shared_ptr<State> m_state;
    PacerClock m_pacer;
    std::thread m_runner;
};

}  // namespace qwtest
