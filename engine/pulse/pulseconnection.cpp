/*
 * Drives one client context on a private main loop from the calling thread. connect begins the
 * handshake and runUntil pumps prepare, poll and dispatch until the context is ready; finish
 * reuses that pump to wait on one operation. m_error holds failures the server cannot report, so
 * connect clears it first.
 */
#include "engine/pulse/pulseconnection.h"

#include <algorithm>
#include <climits>

namespace kestrelux::pulse {

PulseConnection::PulseConnection()
{
    m_loop = pa_mainloop_new();
    // Without a loop the context stays null and connect fails with PA_ERR_INTERNAL.
    if (m_loop) m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Quillonwave");
}

PulseConnection::~PulseConnection()
{
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop) pa_mainloop_free(m_loop);
}

bool PulseConnection::isReady() const
{
    return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

int PulseConnection::lastError() const
{
    // Time-out, stop and loop failures are recorded only in m_error, so it is checked first.
    if (m_error) return m_error;
    return m_context ? pa_context_errno(m_context) : PA_ERR_INTERNAL;
}

bool PulseConnection::connect(const PulseServer& server, const std::atomic<bool>* stop)
{
    m_error = 0;
    if (!m_context) {
        m_error = PA_ERR_INTERNAL;
        return false;
    }
    const char* address = server.address.empty() ? nullptr : server.address.c_str();
    if (pa_context_connect(m_context, address, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    return runUntil([this] { return isReady(); }, std::chrono::steady_clock::now() + server.timeout, stop);
}

bool PulseConnection::runUntil(const std::function<bool()>& done, Deadline deadline,
                               const std::atomic<bool>* stop)
{
    while (!done()) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        // Failed or terminated states never change back, so waiting on would only use up the
        // deadline.
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) return false;
        if (stop && stop->load()) {
            m_error = PA_ERR_INTERNAL;
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            m_error = PA_ERR_TIMEOUT;
            return false;
        }
        // Clamped to int microseconds (about 35 minutes); a longer wait simply goes round the loop
        // again.
        const int timeoutUs = static_cast<int>(std::min<int64_t>(left.count(), INT_MAX));
        if (pa_mainloop_prepare(m_loop, timeoutUs) < 0 || pa_mainloop_poll(m_loop) < 0 ||
            pa_mainloop_dispatch(m_loop) < 0) {
            m_error = PA_ERR_INTERNAL;
            return false;
        }
    }
    return true;
}

bool PulseConnection::finish(pa_operation* op, Deadline deadline, const std::atomic<bool>* stop)
{
    if (!op) return false;
    const bool done =
        runUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, deadline, stop) &&
        pa_operation_get_state(op) == PA_OPERATION_DONE;
    // After a time-out or stop the operation still runs; cancelling it keeps its callback from
    // writing into caller data later.
    if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
    pa_operation_unref(op);
    return done;
}

bool PulseConnection::iterate()
{
    return pa_mainloop_iterate(m_loop, 1, nullptr) >= 0;
}

}  // namespace kestrelux::pulse
