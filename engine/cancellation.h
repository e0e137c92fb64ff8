#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace kestrelux {

// One thread asks another to give up the work under way (a request, a login, a file being read), so that
// the owner of that thread can join it at once instead of waiting for the network or the disk. The work
// looks at isCancelled() between its steps; while it waits on something (a socket, a transfer), a Wake
// it registers ends that wait. Any thread.
class Cancellation final {
public:
    Cancellation() = default;
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // Runs the registered wake, if any; every later call does nothing.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

    // While it lives, cancel() runs wake (once); when the cancel came first, wake runs in the
    // constructor. Wake must return at once: it runs under the lock that its destructor takes, so a wake
    // never runs after the Wake is gone. Work thread only; one at a time.
    class Wake final {
    public:
        Wake(Cancellation* cancellation, std::function<void()> wake);  // nullptr: never woken
        ~Wake();
        Wake(const Wake&) = delete;
        Wake& operator=(const Wake&) = delete;

    private:
        Cancellation* const m_cancellation;
    };

private:
    std::mutex m_mutex;
    std::atomic<bool> m_cancelled{false};
    std::function<void()> m_wake;  // under m_mutex
};

}  // namespace kestrelux
