/*
 * Produces capture blocks on its own thread without a device. start fixes the format and a 10 ms
 * block, then run fills the block (silence stays zero, the demo writes the chord), hands it to the
 * data callback and sleeps on the clock until the next deadline. stop sets the flag under the
 * mutex, wakes the wait and joins the thread. The clock is replaceable so a test can drive the
 * timing.
 */
#include "engine/silentaudioinput.h"

#include "engine/vectorstate.h"

#include <algorithm>
#include <cmath>
#include <pthread.h>

namespace kestrelux {

namespace {

class SteadyClock final : public SilentAudioInput::Clock {
public:
    SilentAudioInput::TimePoint now() override { return std::chrono::steady_clock::now(); }
    void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                   SilentAudioInput::TimePoint deadline, const std::function<bool()>& stopAsked) override
    {
        wake.wait_until(lock, deadline, stopAsked);
    }
};

// Angular frequencies of 277.18 Hz, 220 Hz and 329.63 Hz.
constexpr double kOmegaCSharp = 1741.5733034440377;
constexpr double kOmegaA = 1382.300767579509;
constexpr double kOmegaE = 2071.126372805607;
constexpr double kStrikeSeconds = 0.5;

}  // namespace

SilentAudioInput::SilentAudioInput(bool demo, std::unique_ptr<Clock> clock)
    : m_demo(demo), m_clock(clock ? std::move(clock) : std::make_unique<SteadyClock>())
{}

SilentAudioInput::~SilentAudioInput()
{
    stop();
}

float SilentAudioInput::demoSample(double seconds)
{
    const double p = std::fmod(seconds, kStrikeSeconds);
    // The envelope is 0.3 at each strike and decays toward 0.075; at the end of a strike it is
    // about 0.079. The sine amplitudes sum to 2.2, so a sample stays within ±0.66.
    const double envelope = (0.75 * std::exp(-8.0 * p) + 0.25) * 0.3;
    return static_cast<float>((0.7 * std::sin(kOmegaCSharp * seconds) + std::sin(kOmegaA * seconds) +
                               0.5 * std::sin(kOmegaE * seconds)) *
                              envelope);
}

bool SilentAudioInput::start(const AudioDevice&, const AudioFormat& requested, DataCallback onData,
                             ErrorCallback)
{
    // A thread that ended on its own still needs stop to join it before a new start.
    if (m_running.load() || m_thread.joinable()) return false;
    m_format.sampleRate = requested.sampleRate ? requested.sampleRate : 48000;
    m_format.channels = requested.channels ? requested.channels : 2;
    m_onData = std::move(onData);
    // One block is a hundredth of a second: 48000 Hz and 2 channels give 480 frames, 960 floats.
    m_block.assign(static_cast<size_t>(m_format.sampleRate / 100) * m_format.channels, 0.0f);
    {
        const std::lock_guard lock(m_mutex);
        // Cleared under the mutex so that the flag of an earlier stop does not end the new thread
        // at once.
        m_stopping = false;
    }
    m_running.store(true);
    m_thread = std::thread([this] { run(); });
    return true;
}

void SilentAudioInput::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    m_running.store(false);
}

void SilentAudioInput::fillBlock()
{
    if (!m_demo) return;  // the block was zero-filled by start
    const size_t frames = m_block.size() / m_format.channels;
    for (size_t frame = 0; frame < frames; ++frame) {
        const float value = demoSample(static_cast<double>(m_frameCounter) / m_format.sampleRate);
        std::fill_n(m_block.begin() + static_cast<ptrdiff_t>(frame * m_format.channels), m_format.channels,
                    value);
        ++m_frameCounter;
    }
}

void SilentAudioInput::run()
{
    ::pthread_setname_np(::pthread_self(), "qw-silent-in");
    clearUpperVectorState();
    const uint32_t frames = static_cast<uint32_t>(m_block.size() / m_format.channels);
    const std::function<bool()> stopAsked = [this] { return m_stopping; };
    TimePoint base = m_clock->now();
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // The mutex is free while the block is filled and delivered, so stop can set the flag
        // without waiting for the callback.
        lock.unlock();
        fillBlock();
        if (m_onData && frames > 0) m_onData(m_block.data(), frames);
        lock.lock();
        const TimePoint deadline = base + kBlockTime;
        while (!m_stopping && m_clock->now() < deadline)
            m_clock->waitUntil(lock, m_wake, deadline, stopAsked);
        // Example: waking 250 ms after the deadline restarts the rhythm from now. Waking 150 ms
        // late keeps the deadline as base, so the next blocks follow without waiting until the
        // rhythm has caught up.
        const TimePoint now = m_clock->now();
        // After a suspension resume the rhythm from now instead of delivering the missed blocks in a burst.
        base = now - deadline > kMaxLateness ? now : deadline;
    }
    m_running.store(false);
}

}  // namespace kestrelux
