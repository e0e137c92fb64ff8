#pragma once

#include "engine/audioinput.h"
#include "engine/pulse/pulseserver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct pa_mainloop;

namespace kestrelux::pulse {

// Captures a source of the sound server, or in loopback mode what a sink plays (through its monitor),
// in the source's own sample format converted to interleaved float, on a capture thread of its own.
// The stream is pinned to its device, so a removed device ends capture with DeviceLost.
class PulseCaptureDevice final : public IAudioInput {
public:
    // How much sound the server gathers before it wakes the capture thread. 40 ms wakes it a quarter as
    // often as 10 ms and costs less; the listener hears no later than with other streaming clients.
    static constexpr std::chrono::microseconds kDefaultFragment{40'000};

    explicit PulseCaptureDevice(PulseServer server = {}, std::chrono::microseconds fragment = kDefaultFragment);
    ~PulseCaptureDevice() override;
    PulseCaptureDevice(const PulseCaptureDevice&) = delete;
    PulseCaptureDevice& operator=(const PulseCaptureDevice&) = delete;

    // Owner's thread. Blocks until the device is open or has failed (bounded by the server's time-out);
    // a failing start has called onError before it returns false. The requested format is only a
    // default: samples come in the source's own rate and channel count.
    bool start(const AudioDevice& device, const AudioFormat& requested, DataCallback onData,
               ErrorCallback onError) override;
    // Owner's thread.
    void stop() override;
    bool isRunning() const override { return m_running.load(); }
    AudioFormat format() const override;
    CaptureCounters counters() const override;

private:
    enum class Opening { Pending, Running, Failed };

    void captureThread(std::string id, bool loopback);
    // Capture thread: stop flag, then onError, then tell a waiting start.
    void fail(CaptureError error);
    void setLoop(pa_mainloop* loop);

    const PulseServer m_server;
    const std::chrono::microseconds m_fragment;
    DataCallback m_onData;
    ErrorCallback m_onError;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_running{false};
    std::atomic<uint64_t> m_discontinuities{0};
    std::atomic<uint64_t> m_silentBuffers{0};

    mutable std::mutex m_mutex;
    std::condition_variable m_openChanged;
    Opening m_opening = Opening::Pending;  // under m_mutex
    AudioFormat m_format;                  // under m_mutex; the source's once known
    pa_mainloop* m_loop = nullptr;         // under m_mutex; woken by stop
};

// Capture error for a pulse error code (PA_ERR_*).
CaptureError captureErrorFor(int paError);

}  // namespace kestrelux::pulse
