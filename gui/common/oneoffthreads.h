#pragma once

#include "engine/cancellation.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QThread;

namespace kestrelux::gui {

// The one-off worker threads of a window or dialog (an update check, a download, a cover, a login): the
// owner cancels and joins them when it goes, so that none runs on after what it uses is gone, nor after
// the program's end. GUI thread only.
class OneOffThreads final : public QObject {
    Q_OBJECT

public:
    // Runs on the worker; gives up soon once the cancellation is cancelled.
    using Work = std::function<void(Cancellation& cancellation)>;

    explicit OneOffThreads(QObject* parent = nullptr);
    ~OneOffThreads() override;  // stopAll()
    OneOffThreads(const OneOffThreads&) = delete;
    OneOffThreads& operator=(const OneOffThreads&) = delete;

    // Runs work on a thread of its own, then done on this object's thread once that thread has ended,
    // unless the work was cancelled first. False when the system refused a thread: nothing runs.
    bool start(Work work, std::function<void()> done);
    // Cancels every work under way; returns at once. None of their done calls runs.
    void cancelAll();
    // cancelAll, then waits until every thread has ended.
    void stopAll();
    int running() const { return static_cast<int>(m_running.size()); }

private:
    struct Running;
    void ended(uint64_t id);

    uint64_t m_nextId = 0;
    std::map<uint64_t, std::unique_ptr<Running>> m_running;
};

}  // namespace kestrelux::gui
