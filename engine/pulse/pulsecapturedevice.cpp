/*
 * Captures audio from a PulseAudio source, or from a sink's monitor for loopback, on its own
 * thread. Each chunk is converted to interleaved float and handed to the data callback. start
 * launches captureThread and blocks until the thread reports Running, or until fail marks the
 * opening Failed, via m_opening and m_openChanged. The thread owns the connection, the stream and
 * a CaptureState on its stack, and iterates the main loop until m_stopping is set by stop or fail.
 * stop wakes the loop through m_loop, guarded by m_mutex, and joins. Discontinuity and all-zero
 * buffer counts are atomics that any thread can read.
 */
#include "engine/pulse/pulsecapturedevice.h"

#include "engine/pulse/pulseconnection.h"
#include "engine/pulse/sampleconversion.h"
#include "engine/vectorstate.h"

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <vector>

namespace kestrelux::pulse {

namespace {

// The minimum SCHED_FIFO priority is used instead when it is higher.
constexpr int kRealtimePriority = 10;      // SCHED_FIFO, when the system allows it

// Filled in by the source-info callback; found stays false when no source matched.
struct SourceInfo {
    bool found = false;
    std::string name;
    pa_sample_spec spec{};
    pa_channel_map map{};
};

struct MonitorName {
    bool found = false;
    std::string name;
};

// Everything the read callback touches; lives on the capture thread's stack.
struct CaptureState {
    // These point at members of the device. release detaches the read and overflow callbacks
    // before the thread's stack unwinds.
    const IAudioInput::DataCallback* onData = nullptr;
    std::atomic<uint64_t>* discontinuities = nullptr;
    std::atomic<uint64_t>* silentBuffers = nullptr;
    SampleLayout layout;
    size_t channels = 0;
    size_t frameBytes = 0;
    std::vector<float> buffer;  // only grows
    // Keeps the very first chunk from counting as a discontinuity.
    bool first = true;
    // Set by the overflow callback and consumed by the next chunk, which counts one discontinuity.
    bool overflowed = false;
    bool failed = false;
};

// Reads every chunk the stream has ready in one call. A failed peek sets state.failed, which the
// capture loop turns into an error.
void drain(pa_stream* stream, CaptureState& state)
{
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0) {
            state.failed = true;
            return;
        }
        // Returns without a drop when the peek yields no data.
        if (bytes == 0) return;
        // Example: 4096 bytes of stereo 16-bit audio (frameBytes 4) give 1024 frames and 2048
        // samples.
        const size_t frames = bytes / state.frameBytes;
        const size_t samples = frames * state.channels;
        if (state.buffer.size() < samples) state.buffer.resize(samples);
        // A hole is a gap in the captured stream: it becomes silence of its length.
        const bool hole = data == nullptr;
        if (hole) {
            std::fill_n(state.buffer.begin(), samples, 0.0f);
        } else {
            convertSamples(state.layout, data, state.buffer.data(), samples);
            const auto* raw = static_cast<const unsigned char*>(data);
            // An all-zero buffer is counted from the raw bytes, before conversion.
            if (std::all_of(raw, raw + bytes, [](unsigned char b) { return b == 0; }))
                state.silentBuffers->fetch_add(1);
        }
        if ((hole || state.overflowed) && !state.first) state.discontinuities->fetch_add(1);
        state.overflowed = false;
        // An empty callback is skipped, but the chunk is still dropped below.
        if (frames > 0 && *state.onData) (*state.onData)(state.buffer.data(), static_cast<uint32_t>(frames));
        // Every peeked chunk, holes included, must be dropped, or the same data would be peeked
        // again.
        pa_stream_drop(stream);
        state.first = false;
    }
}

void raisePriority()
{
    sched_param param{};
    // Ignoring a refused request keeps capture running at normal priority.
    param.sched_priority = std::max(kRealtimePriority, sched_get_priority_min(SCHED_FIFO));
    // Refused without the right to real-time scheduling; capture works without it.
    (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace

// Maps errors that mean the device or server went away to DeviceLost and unsupported requests to
// UnsupportedFormat; every other code is Other.
CaptureError captureErrorFor(int paError)
{
    switch (paError) {
    case PA_ERR_KILLED:
    case PA_ERR_CONNECTIONTERMINATED:
        return CaptureError::DeviceLost;
    case PA_ERR_NOTSUPPORTED:
        return CaptureError::UnsupportedFormat;
    default:
        return CaptureError::Other;
    }
}

PulseCaptureDevice::PulseCaptureDevice(PulseServer server, std::chrono::microseconds fragment)
    : m_server(std::move(server)), m_fragment(fragment)
{
}

PulseCaptureDevice::~PulseCaptureDevice()
{
    // Joining first ensures the thread can no longer call a callback when the callbacks are
    // cleared.
    stop();
    m_onData = nullptr;
    m_onError = nullptr;
}

AudioFormat PulseCaptureDevice::format() const
{
    // The capture thread writes m_format under this same mutex.
    const std::lock_guard lock(m_mutex);
    return m_format;
}

CaptureCounters PulseCaptureDevice::counters() const
{
    return {m_discontinuities.load(), m_silentBuffers.load()};
}

bool PulseCaptureDevice::start(const AudioDevice& device, const AudioFormat& requested, DataCallback onData,
                               ErrorCallback onError)
{
    // A capture that is already running is not restarted.
    if (m_running.load()) return false;
    // After a failure, m_running is false, but the thread may still be unwinding; it must be
    // joined before m_thread is reassigned.
    if (m_thread.joinable()) m_thread.join();  // a capture thread that failed has left or is leaving
    m_onData = std::move(onData);
    m_onError = std::move(onError);
    m_stopping.store(false);
    m_discontinuities.store(0);
    m_silentBuffers.store(0);
    std::unique_lock lock(m_mutex);
    // The requested format is kept only when both values are nonzero, and the thread overwrites it
    // with the source's own format.
    if (requested.sampleRate && requested.channels) m_format = requested;
    m_opening = Opening::Pending;
    m_thread =
        std::thread([this, id = device.id, loopback = device.loopback] { captureThread(id, loopback); });
    // Returns once the thread sets Running or fail sets Failed. The predicate also covers a thread
    // that finishes before the wait begins.
    m_openChanged.wait(lock, [this] { return m_opening != Opening::Pending; });
    return m_opening == Opening::Running;
}

void PulseCaptureDevice::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        // Under the lock, so that setLoop cannot clear m_loop between this test and the wakeup.
        m_stopping.store(true);
        if (m_loop) pa_mainloop_wakeup(m_loop);
    }
    if (m_thread.joinable()) m_thread.join();
    m_running.store(false);
}

void PulseCaptureDevice::setLoop(pa_mainloop* loop)
{
    const std::lock_guard lock(m_mutex);
    m_loop = loop;
}

void PulseCaptureDevice::fail(CaptureError error)
{
    // The exchange reports an error only once, and not at all when stop already asked the thread
    // to end.
    const bool asked = m_stopping.exchange(true);
    if (!asked && m_onError) m_onError(error);
    {
        const std::lock_guard lock(m_mutex);
        // Releases a start that is still waiting; after a successful opening, m_opening stays
        // Running.
        if (m_opening == Opening::Pending) m_opening = Opening::Failed;
    }
    m_openChanged.notify_all();
}

void PulseCaptureDevice::captureThread(std::string id, bool loopback)
{
    pthread_setname_np(pthread_self(), "qw-capture");
    clearUpperVectorState();
    PulseConnection connection;
    // Publishing the loop lets stop wake it while the thread is blocked in it.
    setLoop(connection.mainloop());
    pa_stream* stream = nullptr;
    // Runs before the connection goes: the stream first, then stop can no longer wake the loop.
    const auto release = [&] {
        if (stream) {
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_set_overflow_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        setLoop(nullptr);
        m_running.store(false);
    };
    // fail runs before release, so a waiting start returns false before teardown.
    const auto abandon = [&](CaptureError error) {
        fail(error);
        release();
    };

    // m_stopping is passed so that stop can cut the connection attempt short.
    if (!connection.mainloop() || !connection.connect(m_server, &m_stopping))
        return abandon(CaptureError::Other);
    pa_context* context = connection.context();
    // A single deadline bounds all of the setup steps together.
    const auto deadline = std::chrono::steady_clock::now() + m_server.timeout;

    // A playback device is captured through its monitor; an empty id means the default device.
    std::string sourceName = id.empty() ? (loopback ? "@DEFAULT_MONITOR@" : "@DEFAULT_SOURCE@") : id;
    // A named sink is recorded through its monitor source, which is looked up first.
    if (loopback && !id.empty()) {
        MonitorName monitor;
        connection.finish(pa_context_get_sink_info_by_name(
                              context, id.c_str(),
                              [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                                  auto* m = static_cast<MonitorName*>(data);
                                  if (!eol && info && info->monitor_source_name) {
                                      m->found = true;
                                      m->name = info->monitor_source_name;
                                  }
                              },
                              &monitor),
                          deadline, &m_stopping);
        if (!monitor.found) return abandon(captureErrorFor(connection.lastError()));
        sourceName = monitor.name;
    }
    SourceInfo source;
    connection.finish(pa_context_get_source_info_by_name(
                          context, sourceName.c_str(),
                          [](pa_context*, const pa_source_info* info, int eol, void* data) {
                              auto* s = static_cast<SourceInfo*>(data);
                              if (!eol && info && info->name) {
                                  s->found = true;
                                  s->name = info->name;
                                  s->spec = info->sample_spec;
                                  s->map = info->channel_map;
                              }
                          },
                          &source),
                      deadline, &m_stopping);
    if (!source.found) return abandon(captureErrorFor(connection.lastError()));

    // The source's own format stands in for the mix format: no conversion by the server.
    CaptureState state;
    state.layout = sampleLayoutFor(source.spec.format);
    // An unknown sample format or a source with no channels cannot be converted, so the capture is
    // abandoned.
    if (state.layout.kind == SampleKind::None || source.spec.channels == 0)
        return abandon(CaptureError::UnsupportedFormat);
    state.onData = &m_onData;
    state.discontinuities = &m_discontinuities;
    state.silentBuffers = &m_silentBuffers;
    state.channels = source.spec.channels;
    state.frameBytes = state.layout.bytes * state.channels;
    {
        const std::lock_guard lock(m_mutex);
        // format() now reports the source's real rate and channels.
        m_format = {source.spec.rate, source.spec.channels};
    }

    stream = pa_stream_new(context, "Quillonwave capture", &source.spec, &source.map);
    if (!stream) return abandon(captureErrorFor(connection.lastError()));
    pa_buffer_attr attr;
    // The value -1 leaves these buffer settings to the server; only fragsize is chosen here.
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    // Example: 10 ms of 48 kHz stereo 16-bit audio is 480 frames of 4 bytes, or 1920 bytes.
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(m_fragment.count()), &source.spec));
    // The buffer is pre-sized to two fragments of samples, 2 * 1920 / 2 = 1920 floats in the
    // example above; drain grows it if a chunk is larger.
    state.buffer.assign(2 * attr.fragsize / state.layout.bytes, 0.0f);
    pa_stream_set_read_callback(
        stream, [](pa_stream* s, size_t, void* data) { drain(s, *static_cast<CaptureState*>(data)); },
        &state);
    pa_stream_set_overflow_callback(
        stream, [](pa_stream*, void* data) { static_cast<CaptureState*>(data)->overflowed = true; }, &state);
    // Pinned to the device: when it goes, the server kills the stream instead of moving it.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(stream, source.name.c_str(), &attr, flags) < 0)
        return abandon(captureErrorFor(connection.lastError()));
    // Waits until the stream leaves the creating state, the deadline passes or a stop is asked;
    // only READY counts as success.
    const bool ready = connection.runUntil(
        [stream] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; }, deadline, &m_stopping);
    if (!ready || pa_stream_get_state(stream) != PA_STREAM_READY)
        return abandon(captureErrorFor(connection.lastError()));

    raisePriority();
    {
        const std::lock_guard lock(m_mutex);
        // m_running and m_opening change together under the lock that start waits on.
        m_running.store(true);
        m_opening = Opening::Running;
    }
    m_openChanged.notify_all();

    while (!m_stopping.load()) {
        // state.failed comes from a failed peek inside drain during the iteration.
        if (!connection.iterate() || state.failed) {
            fail(CaptureError::Other);
            break;
        }
        const pa_stream_state_t streamState = pa_stream_get_state(stream);
        // A stream that failed or was terminated, or a connection that is no longer ready, ends
        // the capture with an error mapped from the last error code.
        if (streamState == PA_STREAM_FAILED || streamState == PA_STREAM_TERMINATED || !connection.isReady()) {
            fail(captureErrorFor(connection.lastError()));
            break;
        }
    }
    // Reached after a stop as well as after a failure.
    release();
}

}  // namespace kestrelux::pulse
