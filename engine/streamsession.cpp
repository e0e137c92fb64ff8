/*
 * Runs the capture pipeline: the input's callback writes frames into a SampleFifo, and a pump
 * thread drains it and runs each block through the processing chain, the spectrum tap, the
 * recording and every stream output. The pipeline format is whatever the input delivered at start
 * and stays fixed. A reopened device with another format is resampled to it, and a lost input is
 * replaced by timed silence while reopening is retried every two seconds. Recordings live in
 * RecordingWriter threads that are parked in m_finishing when replaced and joined later. Stream
 * outputs carry serials so that status from a replaced output is dropped.
 */
#include "engine/streamsession.h"

#include "engine/encoderconfig.h"
#include "engine/vectorstate.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>

namespace kestrelux {

namespace {

// How long the pump sleeps when the FIFO is empty or the next silent block is not yet due.
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kReopenInterval = std::chrono::seconds(2);
// A block whose peak stays below 0.002, about -54 dBFS, counts toward the silence time.
constexpr float kSilenceThreshold = 0.002f;

bool isOpusRate(uint32_t rate)
{
    return rate == 8000 || rate == 12000 || rate == 16000 || rate == 24000 || rate == 48000;
}

// Encoders take at most two channels, and Opus only its own rates: the recording gets a format it
// can encode, and its thread resamples where that differs from the pipeline.
AudioFormat recordingFormat(int formatCode, const AudioFormat& pipeline)
{
    // Example: a 96000 Hz, 6-channel pipeline recorded as Opus gets 48000 Hz and 2 channels; other
    // formats keep the rate.
    AudioFormat format = pipeline;
    format.channels = std::min<uint16_t>(pipeline.channels, 2);
    if (formatCode == kFormatOpus && !isOpusRate(pipeline.sampleRate)) format.sampleRate = 48000;
    return format;
}

}  // namespace

StreamSession::StreamSession() : m_spectrum(std::make_shared<SpectrumTap>()) {}

// Outputs are stopped first and the stopper drained; then every recording is joined, finished or
// not.
StreamSession::~StreamSession()
{
    stop();
    m_stopper.waitUntilIdle();
    // the one wait for the disk that cannot be spared: the recordings' last blocks and file ends
    joinRecordings(Wait::All);
}

AudioFormat StreamSession::pipelineFormat() const
{
    std::lock_guard lock(m_formatMutex);
    return m_pipelineFormat;
}

std::unique_ptr<SampleFifo> StreamSession::makeFifo(const AudioFormat& format) const
{
    // Example: 48000 Hz and 500 ms give 24000 frames. The floor of kBlockFrames keeps at least one
    // block in the FIFO even for a buffer of 0 ms.
    const uint64_t frames = static_cast<uint64_t>(format.sampleRate) * m_bufferMs / 1000;
    return std::make_unique<SampleFifo>(std::max<uint64_t>(frames, kBlockFrames), format.channels);
}

void StreamSession::raiseTo(std::atomic<uint64_t>& peak, uint64_t value)
{
    // On failure compare_exchange_weak reloads current, so the loop ends once the value is stored
    // or another thread has stored one at least as large.
    uint64_t current = peak.load();
    while (value > current && !peak.compare_exchange_weak(current, value)) {
    }
}

bool StreamSession::start(const Config& config, StatusCallback onStatus)
{
    if (m_running.load()) return false;
    {
        std::lock_guard lock(m_callbackMutex);
        m_onStatus = std::move(onStatus);
    }
    // Counters are reset before the input starts so that the callback counts from zero.
    m_bufferMs = config.bufferMs;
    {
        std::lock_guard lock(m_stopMutex);
        m_stopping = false;
    }
    m_lostState.store(false);
    m_captureFrames.store(0);
    m_ringDropped.store(0);
    m_ringPeakFrames.store(0);
    m_slowestBlockMicros.store(0);
    m_silenceMs.store(0);
    m_silenceMicros = 0;
    m_device = config.device;
    m_requestedFormat = config.format;

    // A caller-supplied factory replaces the default backend, as a test input would.
    m_input = config.makeInput ? config.makeInput() : createAudioInput();
    if (!m_input) {
        notifyStatus({}, StreamStatus::Failed, Message(KX_MSG("No audio backend available.")));
        return false;
    }
    if (!startInput()) {
        // A failed start may have raised the lost flag through the error callback; it is cleared
        // so the next start begins clean.
        m_input->stop();
        m_inputLost.store(false);
        notifyStatus({}, StreamStatus::Failed, Message(KX_MSG("Cannot open the audio device.")));
        return false;
    }
    const AudioFormat format = m_input->format();
    {
        std::lock_guard lock(m_formatMutex);
        m_pipelineFormat = format;
    }
    m_inputFormat = format;
    // Input and pipeline are equal here, so the pump reads straight into its block instead of
    // resampling.
    m_resampler.configure(format.sampleRate, format.channels, format.sampleRate, format.channels);
    m_resamplerPassThrough = true;
    m_fifo = makeFifo(format);
    // startInput left the FIFO pointer null, so frames delivered before this point were counted as
    // dropped.
    m_callbackFifo.store(m_fifo.get());
    m_chain.prepare(format.sampleRate, format.channels);
    m_chain.setParams(config.processing);

    // Set before the pump starts and before the recording and stream below, which refuse to start
    // unless the session runs.
    m_running.store(true);
    m_pump = std::thread([this] { pumpLoop(); });

    // A recording or stream that cannot start on request tears the whole session down.
    if (config.recordOnStart && !startRecording(config.recording)) {
        stop();
        return false;
    }
    if (config.streamOnStart && !startStream("stream", config.stream)) {
        stop();
        return false;
    }
    return true;
}

bool StreamSession::startInput()
{
    // With the pointer null, the callback counts incoming frames as dropped instead of touching a
    // FIFO that is being cleared or replaced.
    m_callbackFifo.store(nullptr);
    m_inputLost.store(false);
    return m_input->start(
        m_device, m_requestedFormat,
        [this](const float* samples, uint32_t frames) {
            m_captureFrames.fetch_add(frames, std::memory_order_relaxed);
            SampleFifo* fifo = m_callbackFifo.load(std::memory_order_acquire);
            const uint64_t taken = fifo ? fifo->write(samples, frames) : 0;
            if (taken < frames) m_ringDropped.fetch_add(frames - taken, std::memory_order_relaxed);
        },
        [this](CaptureError error) {
            m_lastCaptureError.store(static_cast<int>(error));
            m_inputLost.store(true);
        });
}

bool StreamSession::restartInput()
{
    m_input->stop();
    if (!startInput()) {
        // The lost flag stays raised so that the pump keeps sending silence and tries again later.
        m_input->stop();
        m_inputLost.store(true);
        return false;
    }
    const AudioFormat format = m_input->format();
    if (format == m_inputFormat) {
        // Clearing is allowed here: the callback sees a null pointer and the pump, the only
        // reader, is the caller.
        m_fifo->clear();
    } else {
        m_inputFormat = format;
        m_fifo = makeFifo(format);
        const AudioFormat pipeline = pipelineFormat();
        // The resampler goes from the device's new format to the fixed pipeline format; the
        // pass-through path is used only when the two are equal.
        m_resampler.configure(format.sampleRate, format.channels, pipeline.sampleRate, pipeline.channels);
        m_resamplerPassThrough = format == pipeline;
    }
    m_callbackFifo.store(m_fifo.get(), std::memory_order_release);
    return true;
}

// Returns true when stop was asked; stop's notify ends the wait early.
bool StreamSession::sleepFor(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_stopMutex);
    return m_stopWake.wait_for(lock, duration, [this] { return m_stopping; });
}

void StreamSession::pumpLoop()
{
    clearUpperVectorState();
    using Clock = std::chrono::steady_clock;
    const AudioFormat pipeline = pipelineFormat();
    // One pipeline block; readBuffer and resampled are sized on demand because the input's format
    // may change.
    std::vector<float> block(size_t{kBlockFrames} * pipeline.channels, 0.0f);
    const std::vector<float> silence(block.size(), 0.0f);
    std::vector<float> readBuffer;
    std::vector<float> resampled;
    m_scratch.assign(block.size(), 0.0f);

    bool sendingSilence = false;
    Clock::time_point silenceStart;
    Clock::time_point reopenAt;
    uint64_t silenceFrames = 0;

    for (;;) {
        {
            std::lock_guard lock(m_stopMutex);
            if (m_stopping) break;
        }
        if (!sendingSilence) {
            SampleFifo& fifo = *m_fifo;
            const uint64_t available = fifo.available();
            // Reading continues while the input is healthy or frames from before a loss remain, so
            // captured sound is drained before silence begins.
            if (!m_inputLost.load() || available > 0) {
                raiseTo(m_ringPeakFrames, available);
                if (m_resamplerPassThrough) {
                    const uint64_t frames = fifo.read(block.data(), kBlockFrames);
                    if (frames > 0)
                        processBlock(block.data(), static_cast<uint32_t>(frames));
                    else
                        sleepFor(kPollInterval);
                } else {
                    // sized by the input now in use: a device may come back with more channels
                    readBuffer.resize(size_t{kBlockFrames} * m_inputFormat.channels);
                    const uint64_t frames = fifo.read(readBuffer.data(), kBlockFrames);
                    if (frames == 0) {
                        sleepFor(kPollInterval);
                        continue;
                    }
                    // The resampler may return more or fewer frames than were read. They are
                    // handed on in slices of at most kBlockFrames, each in the pipeline's channel
                    // layout.
                    const size_t produced = m_resampler.process(readBuffer.data(), frames, resampled);
                    for (size_t offset = 0; offset < produced; offset += kBlockFrames) {
                        const auto slice =
                            static_cast<uint32_t>(std::min<size_t>(kBlockFrames, produced - offset));
                        processBlock(resampled.data() + offset * pipeline.channels, slice);
                    }
                }
                continue;
            }
            // Entered once per loss: the input is stopped, the error code is reported and the
            // first reopen is due two seconds later.
            sendingSilence = true;
            m_lostState.store(true);
            m_input->stop();
            silenceStart = Clock::now();
            silenceFrames = 0;
            reportMessage(
                Message(KX_MSG("The audio input was lost (code %1). Sending silence until it is back."),
                        {std::to_string(m_lastCaptureError.load())}, 1));
            reopenAt = silenceStart + kReopenInterval;
        }
        const Clock::time_point now = Clock::now();
        if (now >= reopenAt) {
            // On success the loop goes back to reading; on failure the next attempt is two seconds
            // away.
            if (restartInput()) {
                sendingSilence = false;
                m_lostState.store(false);
                reportMessage(Message(KX_MSG("The audio input is back."), {}, 1));
                continue;
            }
            reopenAt = now + kReopenInterval;
        }
        const auto elapsedMicros =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - silenceStart).count();
        // Silence is paced by wall time since the loss. After 1 s at 48000 Hz, due is 48000, and a
        // block is sent only once due reaches the frames already sent plus one block, so outputs
        // get silence in real time rather than in a burst.
        const uint64_t due = static_cast<uint64_t>(elapsedMicros) * pipeline.sampleRate / 1'000'000;
        if (due < silenceFrames + kBlockFrames) {
            sleepFor(kPollInterval);
        } else {
            processBlock(silence.data(), kBlockFrames);
            silenceFrames += kBlockFrames;
        }
    }
}

void StreamSession::processBlock(const float* block, uint32_t frames)
{
    const auto started = std::chrono::steady_clock::now();
    const AudioFormat format = m_pipelineFormat;  // fixed while the pump runs
    const size_t samples = size_t{frames} * format.channels;
    m_levelMeter.update(block, frames, format.channels);

    // The peak covers every sample of every channel in the block.
    float peak = 0.0f;
    for (size_t i = 0; i < samples; ++i)
        peak = std::max(peak, std::fabs(block[i]));
    // Example: 480 silent frames at 48000 Hz add 10000 µs. Any louder block resets the count to 0.
    if (peak < kSilenceThreshold)
        m_silenceMicros += uint64_t{frames} * 1'000'000 / std::max<uint32_t>(format.sampleRate, 1);
    else
        m_silenceMicros = 0;
    m_silenceMs.store(m_silenceMicros / 1000, std::memory_order_relaxed);

    // Processing works on a copy so that the raw block stays unchanged for stages that take it.
    std::copy(block, block + samples, m_scratch.begin());
    m_chain.process(m_scratch.data(), frames);
    m_spectrum->push(m_scratch.data(), frames, format.channels, format.sampleRate);
    // The recording and the outputs get both versions and choose one themselves.
    recorderStage(block, m_scratch.data(), frames);
    outputStage(block, m_scratch.data(), frames);

    // The time covers the chain and the hand-over to recording and outputs, so a stage that blocks
    // shows up in the slowest block.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
            .count();
    raiseTo(m_slowestBlockMicros, static_cast<uint64_t>(micros));
}

void StreamSession::recorderStage(const float* raw, const float* processed, uint32_t frames)
{
    // The lock keeps a recording from being swapped or finished in the middle of a push.
    std::lock_guard lock(m_recorderMutex);
    if (!m_recorder || !m_recorder->isActive()) return;
    m_recorder->push(m_recordProcessed.load(std::memory_order_relaxed) ? processed : raw, frames);
}

void StreamSession::outputStage(const float* raw, const float* processed, uint32_t frames)
{
    std::lock_guard lock(m_outputsMutex);
    for (const auto& output : m_outputs)
        output->pushAudio(raw, processed, frames, true);
}

void StreamSession::stop()
{
    // Outputs go first. The pump is joined before the recording is finished, so the last block it
    // handled reaches the recording before its ending; the input stops last.
    stopStreams();
    {
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopWake.notify_all();
    if (m_pump.joinable()) m_pump.join();
    stopRecording();
    if (m_input) m_input->stop();
    m_running.store(false);
}

bool StreamSession::startRecording(const Recorder::Config& config)
{
    if (!m_running.load()) return false;
    const AudioFormat pipeline = pipelineFormat();
    const AudioFormat format = recordingFormat(config.format, pipeline);
    // The encoder gets the format recordingFormat chose, not the caller's.
    Recorder::Config copy = config;
    copy.encoder.sampleRate = format.sampleRate;
    copy.encoder.channels = format.channels;

    // The recorder's clock is the time the block it writes came in, which a slow disk may reach late.
    RecordingWriter::SoundTime soundTime;
    // The recorder's clock reads a shared value that starts at the current wall time; the writer
    // receives the same pointer through soundTime.
    soundTime.current = std::make_shared<std::atomic<long long>>(static_cast<long long>(std::time(nullptr)));
    auto recorder = std::make_unique<Recorder>([time = soundTime.current] { return time->load(); });
    {
        std::lock_guard lock(m_metadataMutex);
        // A title already known is given before start, so the first file carries it.
        if (m_hasTitle) recorder->setTitle(m_metadata.artist, m_metadata.title);
    }
    if (!recorder->start(copy)) {
        reportMessage(Message(KX_MSG("Recording could not start: %1"), {recorder->lastMessage()}));
        return false;
    }
    // The pump hands its blocks to the recording's own thread; a few seconds of them may wait there.
    auto writer = std::make_unique<RecordingWriter>(
        std::move(recorder), pipeline, format, std::chrono::milliseconds(m_bufferMs),
        [this](const Message& message) { reportMessage(message); }, std::move(soundTime));
    Message threadError;
    if (!writer->start(threadError)) {
        reportMessage(Message(KX_MSG("Recording could not start: %1"), {threadError}));
        return false;
    }
    {
        std::lock_guard lock(m_recorderMutex);
        // A running recording ends quietly and is parked. The new writer takes its place under the
        // same lock, so the pump switches between two blocks.
        if (m_recorder) {
            m_recorder->finish(RecordingWriter::Ending::Quiet);
            m_finishing.push_back(std::move(m_recorder));
        }
        m_recorder = std::move(writer);
    }
    // Only writers that are already done are joined here; the rest wait for a later call or the
    // destructor.
    joinRecordings(Wait::Finished);
    return true;
}

void StreamSession::stopRecording()
{
    {
        std::lock_guard lock(m_recorderMutex);
        if (!m_recorder) return;
        // Unlike a replacement, an explicit stop ends with a report.
        m_recorder->finish(RecordingWriter::Ending::Report);
        m_finishing.push_back(std::move(m_recorder));
    }
    joinRecordings(Wait::Finished);
}

void StreamSession::joinRecordings(Wait wait)
{
    std::vector<std::unique_ptr<RecordingWriter>> done;
    {
        std::lock_guard lock(m_recorderMutex);
        // Writers left at the front stay in m_finishing: with Wait::Finished those not yet done,
        // with Wait::All none.
        const auto finished =
            std::stable_partition(m_finishing.begin(), m_finishing.end(),
                                  [&](const auto& w) { return wait == Wait::Finished && !w->isDone(); });
        std::move(finished, m_finishing.end(), std::back_inserter(done));
        m_finishing.erase(finished, m_finishing.end());
    }
    // outside the lock: a writer still finishing reports through the session
    for (const auto& writer : done)
        writer->join();
}

bool StreamSession::isRecording() const
{
    std::lock_guard lock(m_recorderMutex);
    return m_recorder && m_recorder->isActive();
}

bool StreamSession::startStream(const std::string& id, const StreamOutput::Config& config)
{
    if (!m_running.load()) return false;
    StreamOutput::Options options;
    {
        std::lock_guard lock(m_outputsMutex);
        // An id that is running or connecting refuses a second start; a failed one is replaced.
        for (const auto& output : m_outputs)
            if (output->name() == id && output->status() != StreamStatus::Failed) return false;
        // The options are copied so that later changes apply only to outputs started afterwards.
        options = m_outputOptions;
    }
    stopStream(id);

    const AudioFormat pipeline = pipelineFormat();
    StreamOutput::Config copy = config;
    copy.inputSampleRate = pipeline.sampleRate;
    copy.inputChannels = pipeline.channels;
    // The output is told the pipeline format and encodes at the configured rate and channel count,
    // or at the pipeline's when they are 0.
    copy.encoder.sampleRate = copy.sampleRate != 0 ? copy.sampleRate : pipeline.sampleRate;
    copy.encoder.channels = copy.channels != 0 ? copy.channels : pipeline.channels;

    uint64_t serial = 0;
    {
        std::lock_guard lock(m_callbackMutex);
        // Each start gets a new serial that is recorded as the newest for its id; the status
        // callback carries it.
        serial = ++m_lastSerial;
        m_outputSerials[id] = serial;
    }
    auto output = std::make_shared<StreamOutput>(
        id,
        [this, id, serial](StreamStatus status, const Message& message) {
            notifyOutputStatus(id, serial, status, message);
        },
        std::move(options));
    // If an earlier output with this id is still being stopped, the new one gets a condition that
    // holds once the stopper has finished with that id.
    if (m_stopper.isStopping(id)) output->waitForServer([this, id] { return !m_stopper.isStopping(id); });
    std::optional<StreamMetadata> title;
    {
        std::lock_guard lock(m_metadataMutex);
        if (m_hasTitle) title = m_metadata;
    }
    // An output that fails to start is never added to the list.
    if (!output->start(copy, std::chrono::milliseconds(m_bufferMs), title ? &*title : nullptr)) return false;
    std::lock_guard lock(m_outputsMutex);
    m_outputs.push_back(std::move(output));
    return true;
}

void StreamSession::stopStream(const std::string& id)
{
    std::shared_ptr<StreamOutput> output;
    {
        std::lock_guard lock(m_outputsMutex);
        const auto found =
            std::find_if(m_outputs.begin(), m_outputs.end(), [&](const auto& o) { return o->name() == id; });
        // Removed under the lock and handed to the stopper outside it.
        if (found == m_outputs.end()) return;
        output = *found;
        m_outputs.erase(found);
    }
    m_stopper.stop({std::move(output)});
}

void StreamSession::stopStreams()
{
    std::vector<std::shared_ptr<StreamOutput>> outputs;
    {
        std::lock_guard lock(m_outputsMutex);
        // Takes every output at once; the list is empty afterwards.
        outputs.swap(m_outputs);
    }
    m_stopper.stop(std::move(outputs));
}

bool StreamSession::isStreaming() const
{
    std::lock_guard lock(m_outputsMutex);
    // Failed outputs stay in the list but do not count as streaming.
    return std::any_of(m_outputs.begin(), m_outputs.end(),
                       [](const auto& o) { return o->status() != StreamStatus::Failed; });
}

bool StreamSession::isStreamActive(const std::string& id) const
{
    std::lock_guard lock(m_outputsMutex);
    return std::any_of(m_outputs.begin(), m_outputs.end(),
                       [&](const auto& o) { return o->name() == id && o->status() != StreamStatus::Failed; });
}

void StreamSession::setStreamProcessing(const std::string& id, const std::optional<ProcessingParams>& params)
{
    std::lock_guard lock(m_outputsMutex);
    for (const auto& output : m_outputs)
        if (output->name() == id) output->setProcessing(params);
}

void StreamSession::setAgcEnabled(const std::string& id, bool enabled)
{
    std::lock_guard lock(m_outputsMutex);
    for (const auto& output : m_outputs)
        if (output->name() == id) output->setAgcEnabled(enabled);
}

std::shared_ptr<VideoFrame> StreamSession::videoFrame(const std::string& id) const
{
    std::lock_guard lock(m_outputsMutex);
    for (const auto& output : m_outputs)
        if (output->name() == id) return output->videoFrame();
    // Null when no output has this id.
    return nullptr;
}

std::vector<std::pair<std::string, StreamOutput::Stats>> StreamSession::outputStats() const
{
    std::vector<std::pair<std::string, StreamOutput::Stats>> result;
    std::lock_guard lock(m_outputsMutex);
    result.reserve(m_outputs.size());
    for (const auto& output : m_outputs)
        result.emplace_back(output->name(), output->stats());
    return result;
}

void StreamSession::setOutputOptions(StreamOutput::Options options)
{
    std::lock_guard lock(m_outputsMutex);
    m_outputOptions = std::move(options);
}

StreamOutput::Options StreamSession::outputOptions() const
{
    std::lock_guard lock(m_outputsMutex);
    return m_outputOptions;
}

void StreamSession::setMetadata(const StreamMetadata& metadata)
{
    {
        std::lock_guard lock(m_metadataMutex);
        // Kept for recordings and outputs started later, then passed to the current ones. The
        // three locks are taken one after another, never nested.
        m_metadata = metadata;
        m_hasTitle = true;
    }
    {
        std::lock_guard lock(m_outputsMutex);
        for (const auto& output : m_outputs)
            output->setMetadata(metadata);
    }
    std::lock_guard lock(m_recorderMutex);
    if (m_recorder) m_recorder->setTitle(metadata.artist, metadata.title);
}

StreamSession::Stats StreamSession::stats() const
{
    Stats s;
    s.running = m_running.load();
    s.captureFrames = m_captureFrames.load();
    s.ringDropped = m_ringDropped.load();
    if (m_input) {
        const CaptureCounters counters = m_input->counters();
        s.captureGaps = counters.discontinuities;
        s.silentPackets = counters.silentBuffers;
    }
    // Whole seconds; the fraction is dropped.
    s.silenceSeconds = m_silenceMs.load() / 1000;
    s.inputLost = m_lostState.load();
    const auto outputs = outputStats();
    s.anyOutput = !outputs.empty();
    for (const auto& [id, output] : outputs) {
        s.framesDiscarded += output.framesDiscarded;
        s.bytesSent += output.bytesSent;
        s.bytesDropped += output.bytesDropped;
        s.reconnects += output.reconnects;
        s.longestConnectionSeconds = std::max(s.longestConnectionSeconds, output.secondsConnected);
    }
    // A floor of 1 keeps the division below defined when no format is known.
    const uint32_t rate = std::max<uint32_t>(pipelineFormat().sampleRate, 1);
    {
        std::lock_guard lock(m_recorderMutex);
        if (m_recorder) {
            const RecordingWriter::State state = m_recorder->state();
            s.recording = state.active;
            s.recordedBytes = static_cast<uint64_t>(state.bytesWritten);
            s.recordingFile = state.currentFile;
            s.recordingMessage = state.lastMessage;
            s.recordedFiles = state.finishedFiles;
            // Example: 24000 lost frames at 48000 Hz give 500 ms.
            s.recordingLostMs = state.lostFrames * 1000 / rate;
        }
    }
    s.levelerGain = m_chain.levelerGainDb();
    // Compression is the sum of the compressor's and the multiband stage's reduction.
    s.compression = m_chain.compressorReductionDb() + m_chain.multibandReductionDb();
    s.limiter = m_chain.limiterReductionDb();
    return s;
}

StreamSession::TimingPeaks StreamSession::takeTimingPeaks()
{
    const uint32_t rate = pipelineFormat().sampleRate;
    TimingPeaks peaks;
    // exchange resets each peak, so every call reports the peaks since the previous one. Example:
    // 9600 frames at 48000 Hz give 200 ms; a rate of 0 is taken as 48000.
    peaks.ringPeakMs = static_cast<int32_t>(m_ringPeakFrames.exchange(0) * 1000 / (rate == 0 ? 48000 : rate));
    peaks.slowestBlockMs = static_cast<int32_t>(m_slowestBlockMicros.exchange(0) / 1000);
    return peaks;
}

void StreamSession::notifyStatus(const std::string& id, StreamStatus status, const Message& message)
{
    // The callback mutex serializes status callbacks and keeps start from replacing the callback
    // while one runs.
    std::lock_guard lock(m_callbackMutex);
    if (m_onStatus) m_onStatus(id, status, message);
}

void StreamSession::notifyOutputStatus(const std::string& id, uint64_t serial, StreamStatus status,
                                       const Message& message)
{
    std::lock_guard lock(m_callbackMutex);
    // The late "Stopped" of an output that a new start of the same server has replaced would mark
    // the running one as stopped.
    const auto newest = m_outputSerials.find(id);
    // Only the newest serial of an id passes; an id with no recorded serial passes as well.
    if (newest != m_outputSerials.end() && newest->second != serial) return;
    if (m_onStatus) m_onStatus(id, status, message);
}

StreamStatus StreamSession::overallStatus() const
{
    std::lock_guard lock(m_outputsMutex);
    const auto any = [&](StreamStatus status) {
        return std::any_of(m_outputs.begin(), m_outputs.end(),
                           [&](const auto& o) { return o->status() == status; });
    };
    // Checked in order of precedence: any streaming output makes the whole session Streaming, and
    // only an empty list gives Stopped.
    for (const StreamStatus status : {StreamStatus::Streaming, StreamStatus::Connecting,
                                      StreamStatus::Reconnecting, StreamStatus::Failed})
        if (any(status)) return status;
    return StreamStatus::Stopped;
}

void StreamSession::reportMessage(const Message& message)
{
    // A session message carries an empty id and the outputs' current overall status.
    notifyStatus({}, overallStatus(), message);
}

}  // namespace kestrelux
