#include "output/outputstopper.h"

#include <algorithm>
#include <pthread.h>
#include <system_error>

namespace kestrelux {

OutputStopper::~OutputStopper()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

bool OutputStopper::stop(std::vector<std::shared_ptr<StreamOutput>> outputs)
{
    if (outputs.empty()) return true;
    for (const auto& output : outputs)
        output->beginStop();
    bool started = true;
    {
        std::lock_guard lock(m_mutex);
        if (!m_worker.joinable()) {
            try {
                m_worker = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                started = false;
            }
        }
        if (started) {
            for (auto& output : outputs) {
                m_stopping.push_back(output->name());
                m_queue.push_back(std::move(output));
            }
        }
    }
    if (!started) {
        // Without a worker the stops are finished here (outside the lock: they report), still
        // within their shared grace.
        for (const auto& output : outputs)
            output->stop();
        return false;
    }
    m_wake.notify_all();
    return true;
}

size_t OutputStopper::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_stopping.size();
}

bool OutputStopper::isStopping(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    return std::find(m_stopping.begin(), m_stopping.end(), name) != m_stopping.end();
}

void OutputStopper::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_stopping.empty(); });
}

void OutputStopper::run()
{
    ::pthread_setname_np(::pthread_self(), "qw-stopper");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_queue.empty() || m_ending; });
        if (m_queue.empty()) return;  // ending, and everything handed over is finished
        std::shared_ptr<StreamOutput> output = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        // The stops began together and in order, so finishing them one after the other still ends
        // each within its own bound.
        output->stop();
        const std::string name = output->name();
        output.reset();  // the last reference for most: its title and listener state go with it
        lock.lock();
        const auto found = std::find(m_stopping.begin(), m_stopping.end(), name);
        if (found != m_stopping.end()) m_stopping.erase(found);
        m_idle.notify_all();
    }
}

}  // namespace kestrelux
