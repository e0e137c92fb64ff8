/*
 * Keeps each started thread in m_running under a fresh id, together with its cancellation and its
 * done callback. When a thread finishes, ended runs on this object's thread: it removes the entry,
 * joins the thread and calls done unless the work was cancelled. stopAll cancels and joins every
 * entry itself, so a later ended finds nothing.
 */
#include "gui/common/oneoffthreads.h"

#include <QThread>

#include <utility>

namespace kestrelux::gui {

struct OneOffThreads::Running {
    std::unique_ptr<QThread> thread;
    std::shared_ptr<Cancellation> cancellation;
    std::function<void()> done;
};

OneOffThreads::OneOffThreads(QObject* parent) : QObject(parent) {}

OneOffThreads::~OneOffThreads()
{
    stopAll();
}

bool OneOffThreads::start(Work work, std::function<void()> done)
{
    auto running = std::make_unique<Running>();
    running->cancellation = std::make_shared<Cancellation>();
    running->done = std::move(done);
    running->thread.reset(QThread::create(
        [work = std::move(work), cancellation = running->cancellation] { work(*cancellation); }));
    const uint64_t id = ++m_nextId;
    // Queued: finished is emitted on the worker.
    connect(running->thread.get(), &QThread::finished, this, [this, id] { ended(id); }, Qt::QueuedConnection);
    running->thread->start();
    // A thread that is neither running nor finished never started. It is then destroyed here with
    // running, and no entry is kept.
    if (!running->thread->isRunning() && !running->thread->isFinished()) return false;
    m_running.emplace(id, std::move(running));
    return true;
}

void OneOffThreads::cancelAll()
{
    for (const auto& [id, running] : m_running)
        running->cancellation->cancel();
}

void OneOffThreads::stopAll()
{
    cancelAll();
    for (const auto& [id, running] : m_running)
        running->thread->wait();
    m_running.clear();
}

void OneOffThreads::ended(uint64_t id)
{
    const auto found = m_running.find(id);
    if (found == m_running.end()) return;  // stopped and joined already
    // The entry leaves the map before the wait and before done, so done may start new work without
    // meeting this entry.
    const std::unique_ptr<Running> running = std::move(found->second);
    m_running.erase(found);
    running->thread->wait();  // finished is emitted just before the thread's last steps
    if (!running->cancellation->isCancelled() && running->done) running->done();
}

}  // namespace kestrelux::gui
