#pragma once

// A stand-in sink whose login and sends the test can hold: a held call waits in the sink until the
// test lets it go, whatever else happens (abort is only noted), like a sink call that sits in the
// kernel for its whole time-out. The tests of stop use it to see which calls a stop waits for.

#include "tests/output/fakesink.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qwtest {

// Shared by every sink of a test (an output makes more than one).
class SinkControl {
public:
    void holdConnects(bool hold) { set(m_holdConnects, hold); }
    void holdSends(bool hold) { set(m_holdSends, hold); }
    // Lets go of every call held now; later calls are held again while holding is on.
    void letGo()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_generation;
        }
        m_changed.notify_all();
    }
    // Waits until done() holds (asked at every change); false only when the program is broken.
    template <typename Condition>
    bool waitFor(Condition done, std::chrono::seconds bound = std::chrono::seconds(60))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return done(*this); });
    }
    // For the condition of waitFor, which holds the lock; elsewhere held().
    int heldLocked() const { return m_held; }

    int held() const { return read(m_held); }
    int connectCalls() const { return read(m_connectCalls); }
    int sendCalls() const { return read(m_sendCalls); }
    int sinksAborted() const { return read(m_sinksAborted); }
    // Sinks given up by a call on this thread.
    int sinksAbortedOn(std::thread::id thread) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count(m_abortThreads.begin(), m_abortThreads.end(), thread));
    }

private:
    friend class HeldSink;

    void set(bool& flag, bool value)
    {
        {
            std::lock_guard lock(m_mutex);
            flag = value;
        }
        m_changed.notify_all();
    }
    int read(const int& value) const
    {
        std::lock_guard lock(m_mutex);
        return value;
    }
    // Counts the call; true when it was held (and has been let go).
    bool call(int& calls, const bool& hold)
    {
        std::unique_lock lock(m_mutex);
        ++calls;
        m_changed.notify_all();
        if (!hold) return false;
        const uint64_t generation = m_generation;
        ++m_held;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_generation != generation; });
        --m_held;
        m_changed.notify_all();
        return true;
    }
    void noteAbort()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_sinksAborted;
            m_abortThreads.push_back(std::this_thread::get_id());
        }
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holdConnects = false;
    bool m_holdSends = false;
    uint64_t m_generation = 0;
    int m_held = 0;
    int m_connectCalls = 0;
    int m_sendCalls = 0;
    int m_sinksAborted = 0;
    std::vector<std::thread::id> m_abortThreads;
};

class HeldSink final : public FakeSink {
public:
    explicit HeldSink(std::shared_ptr<SinkControl> control) : m_control(std::move(control)) {}

    // A held login fails when it is let go: the server never answered.
    bool connect(const kestrelux::SinkConfig& config) override
    {
        return !m_control->call(m_control->m_connectCalls, m_control->m_holdConnects) &&
               FakeSink::connect(config);
    }
    // A held send takes nothing, as when the send time-out passed; the connection stays unless aborted.
    size_t send(const char*, size_t length) override
    {
        return m_control->call(m_control->m_sendCalls, m_control->m_holdSends) ? 0 : length;
    }
    void abort() override
    {
        if (m_aborted.exchange(true)) return;
        m_state = kestrelux::SinkState::Failed;
        m_control->noteAbort();
    }
    bool updateTitle(const kestrelux::SinkConfig&, const kestrelux::StreamMetadata&,
                     kestrelux::Message&) override
    {
        return false;
    }
    bool supportsTitles() const override { return false; }
    const char* typeName() const override { return "Held"; }

private:
    const std::shared_ptr<SinkControl> m_control;
    std::atomic<bool> m_aborted{false};
};

}  // namespace qwtest
