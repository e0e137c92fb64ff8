#pragma once

#include "output/streamoutput.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrelux {

// Stops stream outputs without making the caller wait for their servers: every stop begins at once
// on the caller's thread, so the grace periods of outputs stopped together run side by side, and a
// worker thread of its own finishes them (join, disconnect, the "Stopped" report). Each output
// finishes within its own bound (StreamOutput::stop), so the worker never hangs on a server.
class OutputStopper {
public:
    OutputStopper() = default;
    // Waits for every output handed over to finish its stop, then joins the worker.
    ~OutputStopper();
    OutputStopper(const OutputStopper&) = delete;
    OutputStopper& operator=(const OutputStopper&) = delete;

    // GUI thread. Never waits on a server. False only when the system refuses the worker thread; the
    // outputs have then been stopped on the caller's thread.
    bool stop(std::vector<std::shared_ptr<StreamOutput>> outputs);
    // Any thread: outputs handed over whose stop has not finished yet.
    size_t pending() const;
    bool isStopping(const std::string& name) const;
    // Blocks until every output handed over so far has finished its stop.
    void waitUntilIdle();

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;                     // work for the worker, or its end
    std::condition_variable m_idle;                     // an output finished
    std::deque<std::shared_ptr<StreamOutput>> m_queue;  // guarded; begun, not yet finished
    std::vector<std::string> m_stopping;                // guarded; names of the queued and the current one
    bool m_ending = false;                              // guarded
    std::thread m_worker;                               // started with the first stop
};

}  // namespace kestrelux
