#pragma once

#include "engine/pulse/pulseserver.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <pulse/pulseaudio.h>

namespace kestrelux::pulse {

// A client connection to the sound server with its own main loop, driven by the thread that owns it.
class PulseConnection {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    PulseConnection();
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Connects without autospawning a server; false (see lastError) on failure, when the server does
    // not answer within its time-out, or when *stop becomes true.
    bool connect(const PulseServer& server, const std::atomic<bool>* stop = nullptr);
    // Runs the loop until done() holds; false when the deadline passes, the connection fails or *stop
    // becomes true first.
    bool runUntil(const std::function<bool()>& done, Deadline deadline,
                  const std::atomic<bool>* stop = nullptr);
    // Runs an operation to its end (takes ownership of op; null counts as failed).
    bool finish(pa_operation* op, Deadline deadline, const std::atomic<bool>* stop = nullptr);
    // Waits for the next event or a wakeup; false when the loop failed.
    bool iterate();
    bool isReady() const;
    // A pulse error code (PA_ERR_*) of the last failure.
    int lastError() const;

    pa_context* context() const { return m_context; }
    pa_mainloop* mainloop() const { return m_loop; }

private:
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    int m_error = 0;  // set by us where the server gives no code (time-out, stop)
};

}  // namespace kestrelux::pulse
