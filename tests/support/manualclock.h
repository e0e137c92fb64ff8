#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace qwtest {

// A steady clock that moves only when the test says so, or runs fast on its own thread while the
// test waits for a wait to pass. Starts well after the epoch, so that no time point reads as 0.
class ManualClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    ManualClock() = default;
    ~ManualClock() { pause(); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    TimePoint now() const { return TimePoint(std::chrono::milliseconds(m_ms.load())); }
    int64_t nowMs() const { return m_ms.load(); }
    void advance(std::chrono::milliseconds step) { m_ms.fetch_add(step.count()); }

    // Advances by step every real millisecond until pause().
    void run(std::chrono::milliseconds step)
    {
        pause();
        m_runner = std::jthread([this, step](std::stop_token stop) {
            while (!stop.stop_requested()) {
                advance(step);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void pause()
    {
        if (m_runner.joinable()) {
            m_runner.request_stop();
            m_runner.join();
        }
    }

private:
    std::atomic<int64_t> m_ms{1'000'000'000};
    std::jthread m_runner;
};

}  // namespace qwtest
