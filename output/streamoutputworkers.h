#pragma once

#include "output/streamoutput.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace kestrelux {

// State shared between a stream output and its detached title thread. The thread owns its own
// reference, so the output may go while a title request is still under way.
struct StreamOutput::MetadataWorker {
    std::mutex mutex;
    std::condition_variable wake;
    StreamMetadata pending;                           // guarded by mutex
    std::chrono::steady_clock::time_point dueTime{};  // on the output's clock; guarded
    bool hasPending = false;                          // guarded
    bool connected = false;                           // guarded
    bool stop = false;                                // guarded

    // Title thread body: delivers each pending title once it is due and the stream is connected.
    // streamTitles (empty when the encoder cannot retitle) takes the titles that the server refuses.
    static void run(std::shared_ptr<MetadataWorker> worker, std::unique_ptr<IStreamSink> titleSink,
                    SinkConfig titleConfig, std::shared_ptr<TitleReporter> reporter,
                    std::shared_ptr<InbandMetadata> inband, std::shared_ptr<StreamTitles> streamTitles,
                    Clock clock, std::function<void()> ended);
};

// Titles that go inside the stream because the server takes no title updates for the mount. Once
// the title thread has met the refusal, every title is placed here (by setMetadata at once: the
// encoder is where the queued audio ends) and the pump thread hands it to the encoder.
struct StreamOutput::StreamTitles {
    std::mutex mutex;                   // a leaf lock
    std::atomic<bool> inStream{false};  // set once, by the first place
    std::atomic<bool> pending{false};   // a title waits for the encoder
    StreamMetadata latest;              // guarded by mutex
    bool hasTitle = false;              // guarded

    void place(const StreamMetadata& title)
    {
        std::lock_guard lock(mutex);
        latest = title;
        hasTitle = true;
        pending.store(true);
        inStream.store(true);
    }
    // Pump thread, after the encoder was opened again: its new stream starts with the latest title.
    void placeAgain()
    {
        std::lock_guard lock(mutex);
        pending.store(hasTitle);
    }
    // Pump thread: the waiting title, if any.
    bool take(StreamMetadata& title)
    {
        if (!pending.load()) return false;
        std::lock_guard lock(mutex);
        if (!pending.load()) return false;
        title = latest;
        pending.store(false);
        return true;
    }
};

struct StreamOutput::ListenerWorker {
    std::mutex mutex;
    std::condition_variable wake;
    bool connected = false;  // guarded by mutex
    bool stop = false;       // guarded
    // The count, its peak and its note are one reading: guarded together, so none is shown with
    // another poll's partner.
    int32_t listeners = -1;      // guarded
    int32_t peakListeners = -1;  // guarded
    Message listenerNote;        // guarded

    struct Target {
        int serverType = kServerIcecast2;
        ServerAddress address;
        int streamId = 1;
        std::string statsService;
        std::string statsName;
        StatsCredentials credentials;
        std::string outputName;
    };

    // Listener thread body: polls 5 s after each connect and then every 30 s while connected.
    static void run(std::shared_ptr<ListenerWorker> worker, Target target, ListenerFetcher fetch, Clock clock,
                    std::function<void()> ended);
};

// Passes title results to the output while it lives; stop clears the callback under the mutex.
struct StreamOutput::TitleReporter {
    std::mutex mutex;
    std::function<void(const Message&)> callback;  // guarded by mutex

    void report(const Message& message)
    {
        std::lock_guard lock(mutex);
        if (callback) callback(message);
    }
};

}  // namespace kestrelux
