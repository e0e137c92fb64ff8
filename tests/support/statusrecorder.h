#pragma once

#include "engine/message.h"
#include "engine/streamstatus.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qwtest {

// Collects the status reports of a stream output or a session (any thread) for a test to wait on.
class StatusRecorder {
public:
    struct Report {
        std::string id;
        kestrelux::StreamStatus status = kestrelux::StreamStatus::Stopped;
        std::string text;  // rendered English
        int64_t clockMs = 0;
    };

    explicit StatusRecorder(std::function<int64_t()> clockMs = {}) : m_clockMs(std::move(clockMs)) {}

    void add(const std::string& id, kestrelux::StreamStatus status, const kestrelux::Message& message)
    {
        {
            std::lock_guard lock(m_mutex);
            m_reports.push_back({id, status, message.render(), m_clockMs ? m_clockMs() : 0});
        }
        m_changed.notify_all();
    }

    std::vector<Report> reports() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

    // Waits (real time) until done(reports) holds; false on time-out. done is asked at each report
    // and at least every 5 ms, so it may also look at other things (an output's statistics). The
    // default time-out only bounds a failure: a loaded two-core machine under a sanitizer stays far
    // below it.
    bool waitFor(const std::function<bool(const std::vector<Report>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock lock(m_mutex);
        while (!done(m_reports)) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return false;
            m_changed.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                         deadline - now, std::chrono::milliseconds(5)));
        }
        return true;
    }

    // Waits until count reports of id have the status.
    bool waitForStatus(const std::string& id, kestrelux::StreamStatus status, size_t count = 1,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        return waitFor(
            [&](const std::vector<Report>& reports) {
                size_t seen = 0;
                for (const Report& r : reports)
                    if (r.id == id && r.status == status) ++seen;
                return seen >= count;
            },
            timeout);
    }

private:
    std::function<int64_t()> m_clockMs;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

}  // namespace qwtest
