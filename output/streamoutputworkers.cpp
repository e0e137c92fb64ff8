#include "output/streamoutputworkers.h"

#include "engine/debuglog.h"
#include "output/inbandmetadata.h"
#include "output/shoutcast2image.h"

#include <algorithm>
#include <optional>
#include <pthread.h>

namespace kestrelux {

namespace {

constexpr auto kClockStep = std::chrono::milliseconds(50);  // how often a wait reads the output's clock
constexpr auto kFirstPollDelay = std::chrono::milliseconds(5000);
constexpr auto kPollInterval = std::chrono::milliseconds(30000);
constexpr int64_t kPollTimeoutMs = 5000;

// Waits on the condition for duration on the given clock, reading it every kClockStep so that a
// test clock moves the wait on. Returns false as soon as leave() is true. The clock is read only
// under the lock and after leave() said no, so once stop is set it is never called again: a test
// clock may be gone by then.
template <typename Leave>
bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
             const StreamOutput::Clock& clock, std::chrono::milliseconds duration, Leave leave)
{
    if (leave()) return false;
    const auto deadline = clock() + duration;
    for (;;) {
        if (leave()) return false;
        const auto now = clock();
        if (now >= deadline) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        wake.wait_for(lock, std::clamp(left, std::chrono::milliseconds(1), kClockStep));
    }
}

}  // namespace

void StreamOutput::MetadataWorker::run(std::shared_ptr<MetadataWorker> worker,
                                       std::unique_ptr<IStreamSink> titleSink, SinkConfig titleConfig,
                                       std::shared_ptr<TitleReporter> reporter,
                                       std::shared_ptr<InbandMetadata> inband,
                                       std::shared_ptr<StreamTitles> streamTitles, Clock clock,
                                       std::function<void()> ended)
{
    pthread_setname_np(pthread_self(), "qw-titles");
    std::optional<bool> lastOk;
    bool lastInStream = false;
    std::string lastError;
    std::unique_lock lock(worker->mutex);
    for (;;) {
        worker->wake.wait(lock, [&] { return worker->stop || (worker->hasPending && worker->connected); });
        // A newer title may move the due time while this waits, so it is read again each step.
        while (!worker->stop) {
            const auto now = clock();
            if (now >= worker->dueTime) break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(worker->dueTime - now);
            worker->wake.wait_for(lock, std::clamp(left, std::chrono::milliseconds(1), kClockStep));
        }
        if (worker->stop) break;
        if (!worker->hasPending || !worker->connected) continue;  // sent again on the next connect
        const StreamMetadata title = worker->pending;
        worker->hasPending = false;
        lock.unlock();

        bool ok = true;
        bool inStream = false;
        Message error;
        if (inband) {
            Message coverError;
            inband->place(title, loadShoutcast2Image(title.cover, coverError, false));
            if (!coverError.isEmpty()) reporter->report(Message(KX_MSG("Shoutcast 2: %1."), {coverError}));
        } else if (streamTitles && streamTitles->inStream.load()) {
            streamTitles->place(title);
            inStream = true;
        } else {
            ok = titleSink->updateTitle(titleConfig, title, error);
            // A mount that takes no title updates (icecast2's Ogg Opus) still gets them inside the stream.
            if (!ok && streamTitles && titleSink->titleUpdatesRefused()) {
                DebugLog::write("STREAM", "the server takes no title updates (" + error.render() +
                                              "): titles go inside the stream");
                streamTitles->place(title);
                ok = true;
                inStream = true;
            }
        }

        // Only changes are worth a message: a new outcome, or a failure for another reason.
        const std::string errorText = ok ? std::string() : error.render();
        if (!lastOk || *lastOk != ok || inStream != lastInStream || (!ok && errorText != lastError)) {
            if (ok && inStream)
                reporter->report(Message(KX_MSG("Titles go along with the stream.")));
            else if (ok)
                reporter->report(inband ? Message(KX_MSG("Titles and covers go along with the stream."))
                                        : Message(KX_MSG("Titles arrive at the server.")));
            else
                reporter->report(Message(KX_MSG("Title not accepted: %1."), {error}));
        }
        lastOk = ok;
        lastInStream = inStream;
        lastError = errorText;
        lock.lock();
    }
    lock.unlock();
    titleSink.reset();
    inband.reset();
    streamTitles.reset();
    reporter.reset();
    worker.reset();
    if (ended) ended();
}

void StreamOutput::ListenerWorker::run(std::shared_ptr<ListenerWorker> worker, Target target,
                                       ListenerFetcher fetch, Clock clock, std::function<void()> ended)
{
    pthread_setname_np(pthread_self(), "qw-listeners");
    bool previousFailed = false;
    std::unique_lock lock(worker->mutex);
    auto leave = [&] { return worker->stop || !worker->connected; };
    for (;;) {
        worker->wake.wait(lock, [&] { return worker->stop || worker->connected; });
        if (worker->stop) break;
        bool due = waitFor(lock, worker->wake, clock, kFirstPollDelay, leave);
        while (due) {
            lock.unlock();
            ListenerCount result;
            Message error;
            const bool ok = fetch(target.serverType, target.address, target.streamId, target.statsService,
                                  target.statsName, kPollTimeoutMs, result, error, target.credentials);
            if (!ok && !previousFailed)
                DebugLog::write("STREAM", target.outputName + " listeners unknown: " + error.render());
            previousFailed = !ok;
            lock.lock();
            worker->listeners = ok ? result.listeners : -1;
            worker->peakListeners = ok ? result.peak : -1;
            worker->listenerNote = ok ? Message() : error;
            due = waitFor(lock, worker->wake, clock, kPollInterval, leave);
        }
        worker->listeners = -1;
        worker->peakListeners = -1;
        worker->listenerNote = Message();
        if (worker->stop) break;
    }
    lock.unlock();
    worker.reset();
    if (ended) ended();
}

}  // namespace kestrelux
