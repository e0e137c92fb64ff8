#pragma once

#include "engine/audioinput.h"
#include "engine/levelmeter.h"
#include "engine/message.h"
#include "engine/processingchain.h"
#include "engine/processingparams.h"
#include "engine/recorder.h"
#include "engine/recordingwriter.h"
#include "engine/resampler.h"
#include "engine/samplefifo.h"
#include "engine/spectrumtap.h"
#include "engine/streammetadata.h"
#include "engine/streamstatus.h"
#include "output/outputstopper.h"
#include "output/streamoutput.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrelux {

// The engine's hub: captures the input, pumps it in blocks through the level meter, the processing
// chain and the spectrum tap to the recorder and the stream outputs, and reports status changes
// through one callback. Public operations are for the GUI thread unless a comment says otherwise.
class StreamSession {
public:
    using StatusCallback =
        std::function<void(const std::string& id, StreamStatus status, const Message& message)>;

    struct Config {
        AudioDevice device;
        AudioFormat format;  // requested: 48000 Hz, 2 channels
        uint64_t bufferMs = 4000;
        ProcessingParams processing;
        Recorder::Config recording;
        bool recordOnStart = false;
        StreamOutput::Config stream;  // started as "stream" when streamOnStart is set
        bool streamOnStart = false;
        // The capture input; empty: createAudioInput().
        std::function<std::unique_ptr<IAudioInput>()> makeInput;
    };

    struct Stats {
        bool running = false;
        bool anyOutput = false;
        uint64_t captureFrames = 0;
        uint64_t ringDropped = 0;
        uint64_t captureGaps = 0;
        uint64_t silentPackets = 0;
        uint64_t silenceSeconds = 0;
        bool inputLost = false;
        uint64_t framesDiscarded = 0;
        uint64_t bytesSent = 0;
        uint64_t bytesDropped = 0;
        int reconnects = 0;
        int64_t longestConnectionSeconds = 0;
        bool recording = false;
        uint64_t recordedBytes = 0;
        std::string recordingFile;
        std::string recordingMessage;
        uint64_t recordedFiles = 0;
        uint64_t recordingLostMs = 0;  // sound the recording lost because the disk could not keep up
        float levelerGain = 0.0f;
        float compression = 0.0f;
        float limiter = 0.0f;
    };

    struct TimingPeaks {
        int32_t ringPeakMs = 0;
        int32_t slowestBlockMs = 0;
    };

    static constexpr uint32_t kBlockFrames = 1152;  // one MP3 frame

    StreamSession();
    ~StreamSession();
    StreamSession(const StreamSession&) = delete;
    StreamSession& operator=(const StreamSession&) = delete;

    bool start(const Config& config, StatusCallback onStatus);
    // Begins the outputs' stops (without waiting for their servers), then stops the pump, the
    // recording and the input. Whoever needs the outputs down first waits for outputsStopping() == 0;
    // the destructor does.
    void stop();
    bool isRunning() const { return m_running.load(); }

    bool startRecording(const Recorder::Config& config);
    // Returns at once: the recording's thread writes what is queued, closes the file and reports
    // "Recording saved" when it is done.
    void stopRecording();
    bool isRecording() const;
    void setRecordProcessed(bool processed) { m_recordProcessed.store(processed); }

    // Outputs, one per server id. An id that is not running is ignored.
    bool startStream(const std::string& id, const StreamOutput::Config& config);
    // Stopping never waits on a server: the outputs leave the list at once and finish their stops
    // (each within its bound) on a thread of their own; "Stopped" reports the end of each.
    void stopStream(const std::string& id);
    void stopStreams();
    // Outputs stopped but not yet finished.
    size_t outputsStopping() const { return m_stopper.pending(); }
    bool isStreaming() const;
    bool isStreamActive(const std::string& id) const;
    // Empty parameters: the output streams the session's processed audio again.
    void setStreamProcessing(const std::string& id, const std::optional<ProcessingParams>& params);
    void setAgcEnabled(const std::string& id, bool enabled);
    std::shared_ptr<VideoFrame> videoFrame(const std::string& id) const;
    std::vector<std::pair<std::string, StreamOutput::Stats>> outputStats() const;
    // The options of every output started afterwards: where listener counts come from, and what
    // tests replace.
    void setOutputOptions(StreamOutput::Options options);
    StreamOutput::Options outputOptions() const;

    void setMetadata(const StreamMetadata& metadata);

    // Never waits for the disk or the network.
    Stats stats() const;
    TimingPeaks takeTimingPeaks();

    // Any thread: one call of the status callback, under the callback mutex.
    void notifyStatus(const std::string& id, StreamStatus status, const Message& message);
    // Any thread: a session-wide message with the overall status.
    void reportMessage(const Message& message);

    // The session-wide chain; new parameters may be given from any thread.
    ProcessingChain& processing() { return m_chain; }
    const std::shared_ptr<SpectrumTap>& spectrumTap() const { return m_spectrum; }
    LevelMeter& levelMeter() { return m_levelMeter; }
    // The format of every block after the pump; fixed after the first start.
    AudioFormat pipelineFormat() const;

private:
    bool startInput();
    bool restartInput();
    void pumpLoop();
    void processBlock(const float* block, uint32_t frames);
    void recorderStage(const float* raw, const float* processed, uint32_t frames);
    void outputStage(const float* raw, const float* processed, uint32_t frames);
    // Waits up to the given time or until stop is asked; true when stop was asked.
    bool sleepFor(std::chrono::milliseconds duration);
    std::unique_ptr<SampleFifo> makeFifo(const AudioFormat& format) const;
    StreamStatus overallStatus() const;
    // An output's report; dropped once a newer output of the same id speaks for that server.
    void notifyOutputStatus(const std::string& id, uint64_t serial, StreamStatus status,
                            const Message& message);
    // Joins the recordings that have finished writing; all of them with Wait::All.
    enum class Wait { Finished, All };
    void joinRecordings(Wait wait);
    static void raiseTo(std::atomic<uint64_t>& peak, uint64_t value);

    StatusCallback m_onStatus;
    std::mutex m_callbackMutex;
    std::map<std::string, uint64_t> m_outputSerials;  // guarded by m_callbackMutex: the newest per id
    uint64_t m_lastSerial = 0;                        // guarded by m_callbackMutex
    uint64_t m_bufferMs = 4000;

    mutable std::mutex m_formatMutex;  // guards the pipeline format for readers on other threads
    AudioFormat m_pipelineFormat;
    AudioFormat m_inputFormat;
    Resampler m_resampler;
    bool m_resamplerPassThrough = true;
    AudioDevice m_device;
    AudioFormat m_requestedFormat;

    std::atomic<bool> m_inputLost{false};
    std::atomic<int> m_lastCaptureError{0};
    std::atomic<bool> m_lostState{false};

    std::unique_ptr<SampleFifo> m_fifo;
    std::atomic<SampleFifo*> m_callbackFifo{nullptr};
    std::unique_ptr<IAudioInput> m_input;

    LevelMeter m_levelMeter;
    std::shared_ptr<SpectrumTap> m_spectrum;
    ProcessingChain m_chain;

    std::thread m_pump;
    std::atomic<bool> m_running{false};
    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
    bool m_stopping = false;  // guarded by m_stopMutex

    std::atomic<uint64_t> m_captureFrames{0};
    std::atomic<uint64_t> m_ringDropped{0};
    std::atomic<uint64_t> m_silenceMs{0};
    std::atomic<uint64_t> m_ringPeakFrames{0};
    std::atomic<uint64_t> m_slowestBlockMicros{0};
    uint64_t m_silenceMicros = 0;  // pump thread only

    // pump thread only
    std::vector<float> m_scratch;

    mutable std::mutex m_metadataMutex;
    StreamMetadata m_metadata;
    bool m_hasTitle = false;

    std::atomic<bool> m_recordProcessed{true};
    // Held only to hand blocks over or read the recording's state, never while the disk is written.
    mutable std::mutex m_recorderMutex;
    std::unique_ptr<RecordingWriter> m_recorder;
    std::vector<std::unique_ptr<RecordingWriter>> m_finishing;  // stopped, still writing what was queued

    mutable std::mutex m_outputsMutex;
    std::vector<std::shared_ptr<StreamOutput>> m_outputs;  // in the order of their start
    StreamOutput::Options m_outputOptions;                 // guarded by m_outputsMutex
    // Last: its worker reports through the members above until it has finished.
    OutputStopper m_stopper;
};

}  // namespace kestrelux
