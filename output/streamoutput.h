#pragma once

#include "engine/encoderconfig.h"
#include "engine/message.h"
#include "engine/processingparams.h"
#include "engine/resampler.h"
#include "engine/streammetadata.h"
#include "engine/streamstatus.h"
#include "output/istreamsink.h"
#include "output/listenercount.h"
#include "output/retryschedule.h"
#include "output/sinkconfig.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace kestrelux {

class IEncoder;
class ProcessingChain;

// One server of a running session: encoder, sink, a byte-limited send queue and the sender thread
// that connects, sends and reconnects. The session creates it with make_shared, feeds it from the
// pump thread and controls it from the GUI thread.
class StreamOutput {
public:
    using StatusCallback = std::function<void(StreamStatus status, const Message& message)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using SinkFactory = std::function<std::unique_ptr<IStreamSink>(int serverType)>;
    using ListenerFetcher =
        std::function<bool(int serverType, const ServerAddress& address, int streamId,
                           const std::string& statsService, const std::string& statsName, int64_t timeoutMs,
                           ListenerCount& result, Message& error, const StatsCredentials& credentials)>;

    struct MetadataWorker;
    struct ListenerWorker;
    struct TitleReporter;
    struct StreamTitles;

    // What tests replace: the clock of back-off waits and connection times, the seed of the
    // jitter, and where the stream sink comes from.
    struct Options {
        Clock clock;                   // empty: the steady clock
        std::optional<uint32_t> seed;  // empty: a random seed
        SinkFactory makeSink;          // empty: createStreamSink (also for the title sink)
        // The detached title and listener threads keep copies of clock and fetchListeners, which
        // must therefore stay valid on their own (share their state through shared_ptr).
        ListenerFetcher fetchListeners;  // empty: no listener counts
        // Called by each detached worker as its last act, after it let go of everything it shared.
        std::function<void()> workerEnded;
    };

    struct Config {
        int format = kFormatMp3;
        EncoderConfig encoder;
        uint32_t sampleRate = 0;       // Hz the server wants; 0 = the session's pipeline rate
        uint16_t channels = 0;         // 1 or 2; 0 = the pipeline's channels
        uint32_t inputSampleRate = 0;  // of the blocks pushAudio receives
        uint16_t inputChannels = 0;
        std::string stationLogoPath;  // Shoutcast 2 only
        SinkConfig sink;
        int serverType = kServerIcecast2;
        RetryPolicy retry;
        std::optional<ProcessingParams> processing;  // empty: the session's processed audio
        bool agcEnabled = true;                      // false: raw audio
        bool sendTitles = true;
        bool sendCover = true;
        std::string statsService;
        std::string statsName;
        StatsCredentials statsCredentials;  // for the viewer counts of Twitch and YouTube
    };

    struct Stats {
        StreamStatus status = StreamStatus::Stopped;
        uint64_t bytesSent = 0;
        uint64_t bytesDropped = 0;     // queue full, or left unsent at stop
        uint64_t framesDiscarded = 0;  // pushed while not accepting audio
        int32_t reconnects = 0;        // reconnect waits completed
        int64_t secondsConnected = 0;  // of the current connection; 0 when not connected
        int32_t bitrateKbps = 0;
        int32_t listeners = -1;  // -1 unknown
        int32_t peakListeners = -1;
        Message listenerNote;        // why the count is unknown
        uint64_t chunksDropped = 0;  // encoded chunks behind bytesDropped
    };

    static constexpr uint64_t kQueueFloorBytes = 262144;  // 4 s at 512 kbit/s
    static constexpr uint32_t kQueueFloorKbps = 64;
    static constexpr uint32_t kOpusStreamRate = 48000;  // Hz, whatever the input or the setting
    static constexpr std::chrono::milliseconds kDefaultPollInterval{100};
    static constexpr std::chrono::milliseconds kImmediateRetryDelay{1000};
    // Longer than any stop takes: a stop gives its server up within 2 s.
    static constexpr std::chrono::milliseconds kServerFreeWait{2500};

    // The larger of bufferTime at the bitrate (taken as at least 64 kbit/s) and 262144 bytes.
    static uint64_t queueLimitFor(uint32_t bitrateKbps, std::chrono::milliseconds bufferTime);

    StreamOutput(std::string name, StatusCallback onStatus, Options options = {});
    ~StreamOutput();
    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    // GUI thread. False (reported as Failed) when the encoder, the sink or the resampler cannot be
    // made; then no thread runs.
    bool start(const Config& config, std::chrono::milliseconds bufferTime, const StreamMetadata* initial);
    // Pump thread: one interleaved block at (inputSampleRate, inputChannels); never waits on the network.
    void pushAudio(const float* raw, const float* sessionProcessed, size_t frames, bool processingAllowed);
    // The GUI thread or the session's stopper, one at a time (not the sender). Flushes the encoder,
    // sends what is queued while the server takes it, joins the sender and disconnects. Idempotent.
    // Returns within about 2 s whatever the server does: after that the connection is given up.
    void stop();
    // GUI thread, before start: serverFree turns true once an earlier output of the same server has
    // let go of it. The first login waits for that (at most kServerFreeWait), so that the two never
    // hold the mount at once.
    void waitForServer(std::function<bool()> serverFree) { m_serverFree = std::move(serverFree); }
    // GUI thread. The first half of stop, which does not wait: several outputs stopped together
    // share the grace period. stop() must follow (on any one thread).
    void beginStop();

    // Any thread.
    Stats stats() const;
    StreamStatus status() const { return m_status.load(); }
    const std::string& name() const { return m_name; }
    uint64_t queueLimitBytes() const { return m_queueLimitBytes.load(); }

    // GUI thread. The title goes to the server once the audio queued before it has been sent.
    void setMetadata(const StreamMetadata& metadata);
    void setProcessing(const std::optional<ProcessingParams>& params);
    void setAgcEnabled(bool enabled) { m_agcEnabled.store(enabled); }
    std::shared_ptr<VideoFrame> videoFrame() const;

private:
    // Stalled: at stop, the server took nothing more (the send timed out or was given up).
    enum class SendResult { Sent, Lost, Stalled };

    // Sender thread.
    void runSender();
    SendResult sendChunk(const std::vector<uint8_t>& chunk);
    void drainAtStop();
    // False when stop was asked meanwhile.
    bool waitForServerFree();
    void setConnected(bool connected);
    // GUI thread: tells the title and listener threads to leave.
    void stopWorkers();
    bool failToStart(const std::system_error& error);

    // Any thread: a STREAM debug line, the stored status, then onStatus.
    void reportStatus(StreamStatus status, const Message& message);
    // Caller holds the output mutex.
    void enqueue(std::vector<uint8_t>&& chunk);
    bool takeChunk(std::vector<uint8_t>& out, std::chrono::milliseconds timeout);
    struct Cleared {
        uint64_t bytes = 0;
        uint64_t chunks = 0;
    };
    Cleared clearQueue();
    // Waits on the output's clock; false as soon as stop is asked.
    bool sleepFor(std::chrono::milliseconds duration);
    int64_t nowMs() const;

    const std::string m_name;
    const StatusCallback m_onStatus;
    const Clock m_clock;
    const std::optional<uint32_t> m_seed;
    const SinkFactory m_makeSink;
    const ListenerFetcher m_fetchListeners;
    const std::function<void()> m_workerEnded;
    std::function<bool()> m_serverFree;  // set before start, read by the sender only
    std::atomic<StreamStatus> m_status{StreamStatus::Stopped};
    Config m_config;  // written by start before the sender runs, read-only afterwards

    mutable std::mutex m_outputMutex;  // encoder, sink lifetime, chain, resampler
    std::unique_ptr<IEncoder> m_encoder;
    std::unique_ptr<IStreamSink> m_sink;
    std::unique_ptr<ProcessingChain> m_chain;
    std::vector<float> m_processingBuffer;
    Resampler m_resampler;
    bool m_resample = false;
    std::vector<float> m_resampled;
    std::vector<uint8_t> m_encoded;
    uint16_t m_inputChannels = 2;
    std::shared_ptr<InbandMetadata> m_inband;
    // Set by start when the encoder can carry titles itself, before any thread runs; read-only after.
    std::shared_ptr<StreamTitles> m_streamTitles;
    std::shared_ptr<VideoFrame> m_videoFrame;

    std::atomic<bool> m_agcEnabled{true};
    std::thread m_sender;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_restartEncoder{false};
    bool m_encoderFresh = false;  // under m_outputMutex: opened and not yet fed
    std::atomic<bool> m_closing{false};
    // Written by the sender, read by stop once it is joined: the stop ended with audio the server did
    // not take.
    bool m_leftUnsent = false;
    std::chrono::steady_clock::time_point m_stopBegan{};  // GUI thread only

    std::mutex m_queueMutex;
    std::condition_variable m_queueWake;
    std::deque<std::vector<uint8_t>> m_queue;  // guarded by m_queueMutex
    uint64_t m_queuedBytes = 0;                // guarded by m_queueMutex
    bool m_senderDone = false;                 // guarded by m_queueMutex
    std::atomic<uint64_t> m_queueLimitBytes{kQueueFloorBytes};
    std::atomic<uint64_t> m_byteRate{0};  // of the encoded stream: how fast the queue empties

    std::atomic<uint64_t> m_bytesSent{0};
    std::atomic<uint64_t> m_bytesDropped{0};
    std::atomic<uint64_t> m_chunksDropped{0};
    std::atomic<uint64_t> m_framesDiscarded{0};
    std::atomic<int32_t> m_reconnects{0};
    std::atomic<int64_t> m_connectedSinceMs{0};
    std::atomic<int32_t> m_bitrateKbps{0};

    const std::shared_ptr<ListenerWorker> m_listenerWorker;
    std::shared_ptr<TitleReporter> m_titleReporter;  // set by start, before any thread runs

    mutable std::mutex m_metadataMutex;
    StreamMetadata m_currentMetadata;                  // guarded by m_metadataMutex
    bool m_hasMetadata = false;                        // guarded
    std::shared_ptr<MetadataWorker> m_metadataWorker;  // guarded; empty when titles do not go to the server
};

}  // namespace kestrelux
