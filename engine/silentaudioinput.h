#pragma once

#include "engine/audioinput.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrelux {

// A device-free input: 10 ms blocks of silence, or of a decaying A major chord struck twice a second
// (demo). Stands in for the sound card when KESTRELUX_TEST_AUDIO is set; it never fails.
class SilentAudioInput final : public IAudioInput {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // The time base of the block rhythm; the steady clock unless a test gives its own.
    class Clock {
    public:
        virtual ~Clock() = default;
        virtual TimePoint now() = 0;
        // Called with lock held on the input's mutex: waits on wake until the deadline or until
        // stopAsked() holds (it is notified when stop is asked).
        virtual void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                               TimePoint deadline, const std::function<bool()>& stopAsked) = 0;
    };

    static constexpr std::chrono::milliseconds kBlockTime{10};
    static constexpr std::chrono::nanoseconds kMaxLateness{199'999'999};  // later: skip the missed blocks

    explicit SilentAudioInput(bool demo, std::unique_ptr<Clock> clock = nullptr);
    ~SilentAudioInput() override;
    SilentAudioInput(const SilentAudioInput&) = delete;
    SilentAudioInput& operator=(const SilentAudioInput&) = delete;

    // The device is ignored and onError never called. A zero rate or channel count means 48000 / 2.
    bool start(const AudioDevice& device, const AudioFormat& requested, DataCallback onData,
               ErrorCallback onError) override;
    void stop() override;
    bool isRunning() const override { return m_running.load(); }
    AudioFormat format() const override { return m_format; }
    CaptureCounters counters() const override { return {}; }
    bool isDemo() const { return m_demo; }

    // The chord's value at a time in seconds (the same on every channel).
    static float demoSample(double seconds);

private:
    void run();
    void fillBlock();

    const bool m_demo;
    const std::unique_ptr<Clock> m_clock;
    std::atomic<bool> m_running{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;      // under m_mutex
    uint64_t m_frameCounter = 0;  // input's thread only; never reset, so the chord runs on
    AudioFormat m_format;         // written by start before the thread exists
    DataCallback m_onData;
    std::vector<float> m_block;
    std::thread m_thread;
};

}  // namespace kestrelux
