#include "output/streamoutput.h"

#include "engine/debuglog.h"
#include "engine/iencoder.h"
#include "engine/processingchain.h"
#include "output/senderthreadname.h"
#include "output/streamoutputworkers.h"

#include <algorithm>
#include <pthread.h>
#include <random>

namespace kestrelux {

namespace {

constexpr auto kWaitStep = std::chrono::milliseconds(50);  // how often a back-off wait reads the clock
constexpr int64_t kTitleTimeoutMs = 3000;  // a title connection gives up sooner than the stream's
constexpr auto kSendRetryPause =
    std::chrono::milliseconds(5);  // a send took nothing, the sink still connected
// How long stop lets the sender pass the queued audio on before it gives the server up; stop must
// return within 2 s whatever the server does.
constexpr auto kStopGrace = std::chrono::milliseconds(1500);

void writeDebug(const std::string& text)
{
    DebugLog::write("STREAM", text);
}

Message waitText(int64_t delayMs)
{
    if (delayMs >= 60000) {
        const int64_t minutes = std::max<int64_t>(1, (delayMs + 59999) / 60000);
        return Message(KX_MSG("Retrying in %1 min"), {std::to_string(minutes)});
    }
    const int64_t seconds = std::max<int64_t>(1, (delayMs + 999) / 1000);
    return Message(KX_MSG("Retrying in %1 s"), {std::to_string(seconds)});
}

}  // namespace

uint64_t StreamOutput::queueLimitFor(uint32_t bitrateKbps, std::chrono::milliseconds bufferTime)
{
    const uint64_t byteRate = uint64_t{std::max(bitrateKbps, kQueueFloorKbps)} * 125;
    const uint64_t bufferMs = static_cast<uint64_t>(std::max<int64_t>(bufferTime.count(), 0));
    return std::max(bufferMs * byteRate / 1000, kQueueFloorBytes);
}

StreamOutput::StreamOutput(std::string name, StatusCallback onStatus, Options options)
    : m_name(std::move(name)), m_onStatus(std::move(onStatus)),
      m_clock(options.clock ? std::move(options.clock)
                            : Clock([] { return std::chrono::steady_clock::now(); })),
      m_seed(options.seed),
      m_makeSink(options.makeSink ? std::move(options.makeSink) : SinkFactory(createStreamSink)),
      m_fetchListeners(std::move(options.fetchListeners)),
      m_workerEnded(std::move(options.workerEnded)), m_listenerWorker(std::make_shared<ListenerWorker>())
{}

StreamOutput::~StreamOutput()
{
    stop();
}

int64_t StreamOutput::nowMs() const
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_clock().time_since_epoch()).count();
    return std::max<int64_t>(ms, 1);  // 0 means "not connected"
}

bool StreamOutput::start(const Config& config, std::chrono::milliseconds bufferTime,
                         const StreamMetadata* initial)
{
    if (m_sender.joinable() || m_closing.load()) return false;
    Config copy = config;
    if (copy.inputSampleRate == 0) copy.inputSampleRate = copy.encoder.sampleRate;
    if (copy.inputChannels == 0) copy.inputChannels = copy.encoder.channels;
    // Listeners' players expect an Ogg Opus stream at 48 kHz; other rates are resampled to it.
    if (copy.format == kFormatOpus) copy.encoder.sampleRate = kOpusStreamRate;
    std::unique_ptr<IEncoder> encoder = createEncoder(copy.format);
    std::unique_ptr<IStreamSink> sink = m_makeSink(copy.serverType);
    if (!encoder || !sink) {
        reportStatus(StreamStatus::Failed, Message(KX_MSG("The stream encoder could not start.")));
        return false;
    }
    if (!encoder->open(copy.encoder)) {
        reportStatus(StreamStatus::Failed,
                     Message(KX_MSG("The stream encoder could not start: %1"), {encoder->openError()}));
        return false;
    }
    copy.encoder = encoder->config();
    copy.sink.contentType = encoder->mimeType();
    copy.sink.bitrateKbps = copy.encoder.bitrateKbps;
    copy.sink.sampleRateHz = copy.encoder.sampleRate;
    copy.sink.channels = copy.encoder.channels;
    if (!copy.stationLogoPath.empty()) {
        // A logo that cannot be used is worth a word, not a failed stream.
        Message logoError;
        if (!sink->loadStationLogo(copy.stationLogoPath, copy.sink, logoError)) {
            writeDebug(m_name + " " + logoError.render());
            if (m_onStatus) m_onStatus(m_status.load(), logoError);
        }
    }

    {
        std::lock_guard lock(m_outputMutex);
        if (!m_resampler.configure(copy.inputSampleRate, copy.inputChannels, copy.encoder.sampleRate,
                                   copy.encoder.channels)) {
            reportStatus(StreamStatus::Failed, Message(KX_MSG("The stream encoder could not start.")));
            return false;
        }
        m_resample =
            copy.inputSampleRate != copy.encoder.sampleRate || copy.inputChannels != copy.encoder.channels;
        m_inputChannels = copy.inputChannels;
        m_agcEnabled.store(copy.agcEnabled);
        if (copy.processing) {
            m_chain = std::make_unique<ProcessingChain>();
            m_chain->prepare(copy.inputSampleRate, copy.inputChannels);
            m_chain->setParams(*copy.processing);
        }
        m_inband = sink->inbandMetadata();
        m_videoFrame = sink->videoFrame();
        m_encoder = std::move(encoder);
        m_encoderFresh = true;
        m_sink = std::move(sink);
        m_config = copy;
    }
    m_bitrateKbps.store(static_cast<int32_t>(copy.encoder.bitrateKbps));
    // The stream's own rate, not the queue limit's floor: below 64 kbit/s the floor would name the
    // next track on the server while the listener still hears the last one.
    m_byteRate.store(uint64_t{copy.encoder.bitrateKbps} * 125);
    m_queueLimitBytes.store(queueLimitFor(copy.encoder.bitrateKbps, bufferTime));
    if (initial) {
        std::lock_guard lock(m_metadataMutex);
        m_currentMetadata = *initial;
        if (!copy.sendCover) m_currentMetadata.cover.clear();
        m_hasMetadata = true;
    }

    std::unique_ptr<IStreamSink> titleSink = m_makeSink(copy.serverType);
    if (titleSink && titleSink->supportsTitles() && copy.sendTitles) {
        if (!m_inband && m_encoder->canRetitle()) m_streamTitles = std::make_shared<StreamTitles>();
        SinkConfig titleConfig = copy.sink;
        titleConfig.connectTimeoutMs = std::min<int64_t>(titleConfig.connectTimeoutMs, kTitleTimeoutMs);
        titleConfig.sendTimeoutMs = std::min<int64_t>(titleConfig.sendTimeoutMs, kTitleTimeoutMs);
        auto worker = std::make_shared<MetadataWorker>();
        m_titleReporter = std::make_shared<TitleReporter>();
        // Runs on the title thread under the reporter's mutex; stop clears it before this object goes.
        m_titleReporter->callback = [this](const Message& message) {
            if (m_onStatus) m_onStatus(m_status.load(), message);
        };
        {
            std::lock_guard lock(m_metadataMutex);
            m_metadataWorker = worker;
        }
        try {
            std::thread(MetadataWorker::run, worker, std::move(titleSink), std::move(titleConfig),
                        m_titleReporter, m_inband, m_streamTitles, m_clock, m_workerEnded)
                .detach();
        } catch (const std::system_error& error) {
            return failToStart(error);
        }
    }
    ListenerWorker::Target target;
    target.serverType = copy.serverType;
    target.address = copy.sink.address;
    target.streamId = copy.sink.streamId;
    target.statsService = copy.statsService;
    target.statsName = copy.statsName;
    target.credentials = copy.statsCredentials;
    target.outputName = m_name;
    try {
        if (m_fetchListeners)
            std::thread(ListenerWorker::run, m_listenerWorker, std::move(target), m_fetchListeners, m_clock,
                        m_workerEnded)
                .detach();
        m_sender = std::thread([this] { runSender(); });
    } catch (const std::system_error& error) {
        return failToStart(error);
    }
    return true;
}

bool StreamOutput::failToStart(const std::system_error& error)
{
    stopWorkers();
    {
        std::lock_guard lock(m_outputMutex);
        if (m_encoder) m_encoder->close();
        m_encoder.reset();
        m_sink.reset();
    }
    reportStatus(StreamStatus::Failed,
                 Message(KX_MSG("The stream could not start: the system refused a thread for it (%1)."),
                         {error.code().message()}));
    return false;
}

void StreamOutput::stopWorkers()
{
    {
        std::lock_guard lock(m_metadataMutex);
        if (m_metadataWorker) {
            {
                std::lock_guard workerLock(m_metadataWorker->mutex);
                m_metadataWorker->stop = true;
            }
            m_metadataWorker->wake.notify_all();
            m_metadataWorker.reset();
        }
    }
    if (m_titleReporter) {
        std::lock_guard lock(m_titleReporter->mutex);
        m_titleReporter->callback = nullptr;
    }
    {
        std::lock_guard lock(m_listenerWorker->mutex);
        m_listenerWorker->stop = true;
    }
    m_listenerWorker->wake.notify_all();
}

void StreamOutput::pushAudio(const float* raw, const float* sessionProcessed, size_t frames,
                             bool processingAllowed)
{
    if (!m_active.load()) {
        m_framesDiscarded.fetch_add(frames);
        return;
    }
    std::lock_guard lock(m_outputMutex);
    if (!m_encoder || m_closing.load()) return;
    // A new connection needs the stream's headers again; an encoder that has not encoded yet still
    // has them to give (and closing an unused AAC encoder only makes libavcodec complain).
    if (m_restartEncoder.exchange(false)) {
        if (!m_encoderFresh) {
            m_encoder->close();
            if (!m_encoder->open(m_config.encoder)) {
                m_active.store(false);
                reportStatus(StreamStatus::Failed, Message(KX_MSG("The stream encoder could not restart: %1"),
                                                           {m_encoder->openError()}));
                return;
            }
        }
        if (m_streamTitles) m_streamTitles->placeAgain();
    }
    m_encoderFresh = false;
    // After the audio queued so far: the listeners hear the title change with the new track.
    if (StreamMetadata title; m_streamTitles && m_streamTitles->take(title)) m_encoder->retitle(title);
    const float* samples = raw;
    if (processingAllowed && m_agcEnabled.load()) {
        if (m_chain) {
            m_processingBuffer.assign(raw, raw + frames * m_inputChannels);
            m_chain->process(m_processingBuffer.data(), frames);
            samples = m_processingBuffer.data();
        } else {
            samples = sessionProcessed;
        }
    }
    if (m_resample) {
        frames = m_resampler.process(samples, frames, m_resampled);
        if (frames == 0) return;
        samples = m_resampled.data();
    }
    m_encoded.clear();
    if (!m_encoder->encode(samples, frames, m_encoded)) {
        m_active.store(false);
        reportStatus(StreamStatus::Failed, Message(KX_MSG("The stream encoder gave an error.")));
        return;
    }
    if (!m_encoded.empty()) enqueue(std::vector<uint8_t>(m_encoded));
}

void StreamOutput::enqueue(std::vector<uint8_t>&& chunk)
{
    const uint64_t size = chunk.size();
    {
        std::lock_guard lock(m_queueMutex);
        if (m_queuedBytes + size > m_queueLimitBytes.load()) {
            m_bytesDropped.fetch_add(size);
            m_chunksDropped.fetch_add(1);
            return;
        }
        m_queuedBytes += size;
        m_queue.push_back(std::move(chunk));
    }
    m_queueWake.notify_one();
}

bool StreamOutput::takeChunk(std::vector<uint8_t>& out, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_queueMutex);
    if (timeout.count() > 0) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        m_queueWake.wait_until(lock, deadline, [this] { return !m_queue.empty() || m_stopping.load(); });
    }
    if (m_queue.empty()) return false;
    out = std::move(m_queue.front());
    m_queue.pop_front();
    m_queuedBytes -= out.size();
    return true;
}

StreamOutput::Cleared StreamOutput::clearQueue()
{
    std::lock_guard lock(m_queueMutex);
    const Cleared cleared{m_queuedBytes, m_queue.size()};
    m_queue.clear();
    m_queuedBytes = 0;
    return cleared;
}

bool StreamOutput::sleepFor(std::chrono::milliseconds duration)
{
    const auto deadline = m_clock() + duration;
    std::unique_lock lock(m_queueMutex);
    for (;;) {
        if (m_stopping.load()) return false;
        const auto now = m_clock();
        if (now >= deadline) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        m_queueWake.wait_for(lock, std::clamp(left, std::chrono::milliseconds(1), kWaitStep),
                             [this] { return m_stopping.load(); });
    }
}

void StreamOutput::reportStatus(StreamStatus status, const Message& message)
{
    std::string line = m_name + " " + statusName(status);
    const std::string text = message.render();
    if (!text.empty()) line += ": " + text;
    writeDebug(line);
    m_status.store(status);
    if (m_onStatus) m_onStatus(status, message);
}

void StreamOutput::beginStop()
{
    if (m_closing.exchange(true) || !m_sender.joinable()) return;
    m_stopBegan = std::chrono::steady_clock::now();
    stopWorkers();
    {
        std::lock_guard lock(m_outputMutex);
        if (m_active.load() && m_encoder) {
            m_encoded.clear();
            if (m_encoder->flush(m_encoded) && !m_encoded.empty()) enqueue(std::vector<uint8_t>(m_encoded));
        }
    }
    {
        std::lock_guard lock(m_queueMutex);
        m_stopping.store(true);
    }
    m_queueWake.notify_all();
    // Not connected: a login under way is given up at once, there is nothing to pass on.
    if (!m_active.load()) m_sink->abort();
}

void StreamOutput::stop()
{
    beginStop();
    if (!m_sender.joinable()) return;
    bool finished = false;
    {
        std::unique_lock lock(m_queueMutex);
        finished = m_queueWake.wait_until(lock, m_stopBegan + kStopGrace, [this] { return m_senderDone; });
    }
    if (!finished) {
        writeDebug(m_name + " the server holds up the stop: giving the connection up");
        m_sink->abort();
    }
    m_sender.join();
    m_active.store(false);
    m_connectedSinceMs.store(0);
    const Cleared unsent = clearQueue();  // left when the server stopped taking audio
    m_bytesDropped.fetch_add(unsent.bytes);
    m_chunksDropped.fetch_add(unsent.chunks);
    {
        std::lock_guard lock(m_outputMutex);
        if (m_sink) m_sink->disconnect();
        if (m_encoder) m_encoder->close();
        m_encoder.reset();
        m_sink.reset();
    }
    if (m_leftUnsent) {
        // A word for the log, not a change of status: the stop's own report follows.
        const Message unsentNote(
            KX_MSG("The server stopped taking audio: the connection was given up, and the audio still "
                   "queued was not sent."));
        writeDebug(m_name + " " + unsentNote.render());
        if (m_onStatus) m_onStatus(m_status.load(), unsentNote);
    }
    reportStatus(StreamStatus::Stopped, Message(KX_MSG("Stream stopped.")));
}

StreamOutput::Stats StreamOutput::stats() const
{
    Stats s;
    s.status = m_status.load();
    s.bytesSent = m_bytesSent.load();
    s.bytesDropped = m_bytesDropped.load();
    s.framesDiscarded = m_framesDiscarded.load();
    s.chunksDropped = m_chunksDropped.load();
    s.reconnects = m_reconnects.load();
    s.bitrateKbps = m_bitrateKbps.load();
    const int64_t since = m_connectedSinceMs.load();
    s.secondsConnected = since > 0 ? std::max<int64_t>(nowMs() - since, 0) / 1000 : 0;
    std::lock_guard lock(m_listenerWorker->mutex);
    s.listeners = m_listenerWorker->listeners;
    s.peakListeners = m_listenerWorker->peakListeners;
    s.listenerNote = m_listenerWorker->listenerNote;
    return s;
}

void StreamOutput::setMetadata(const StreamMetadata& metadata)
{
    StreamMetadata copy = metadata;
    if (!m_config.sendCover) copy.cover.clear();
    std::lock_guard lock(m_metadataMutex);
    m_currentMetadata = copy;
    m_hasMetadata = true;
    if (!m_metadataWorker) return;
    if (m_streamTitles && m_streamTitles->inStream.load()) {
        m_streamTitles->place(copy);
        return;
    }
    // The listener should hear the new track when the server names it: wait for the queued audio.
    uint64_t queuedBytes = 0;
    {
        std::lock_guard queueLock(m_queueMutex);
        queuedBytes = m_queuedBytes;
    }
    const uint64_t byteRate = m_byteRate.load();
    const auto delay = std::chrono::milliseconds(byteRate == 0 ? 0 : queuedBytes * 1000 / byteRate);
    {
        std::lock_guard workerLock(m_metadataWorker->mutex);
        m_metadataWorker->pending = std::move(copy);
        m_metadataWorker->dueTime = m_clock() + delay;
        m_metadataWorker->hasPending = true;
    }
    m_metadataWorker->wake.notify_all();
}

void StreamOutput::setProcessing(const std::optional<ProcessingParams>& params)
{
    std::lock_guard lock(m_outputMutex);
    if (!params) {
        m_chain.reset();
        return;
    }
    if (!m_chain) {
        m_chain = std::make_unique<ProcessingChain>();
        m_chain->prepare(m_config.inputSampleRate, m_config.inputChannels);
    }
    m_chain->setParams(*params);
}

std::shared_ptr<VideoFrame> StreamOutput::videoFrame() const
{
    std::lock_guard lock(m_outputMutex);
    return m_sink ? m_videoFrame : nullptr;
}

void StreamOutput::setConnected(bool connected)
{
    {
        std::lock_guard lock(m_listenerWorker->mutex);
        m_listenerWorker->connected = connected;
    }
    m_listenerWorker->wake.notify_all();
    std::lock_guard lock(m_metadataMutex);
    if (!m_metadataWorker) return;
    {
        std::lock_guard workerLock(m_metadataWorker->mutex);
        m_metadataWorker->connected = connected;
        // Every new connection hears the last title at once (a stream that carries its titles
        // starts with it in its headers).
        if (connected && m_hasMetadata && !(m_streamTitles && m_streamTitles->inStream.load())) {
            m_metadataWorker->pending = m_currentMetadata;
            m_metadataWorker->dueTime = m_clock();
            m_metadataWorker->hasPending = true;
        }
    }
    m_metadataWorker->wake.notify_all();
}

StreamOutput::SendResult StreamOutput::sendChunk(const std::vector<uint8_t>& chunk)
{
    size_t offset = 0;
    while (offset < chunk.size()) {
        const size_t n =
            m_sink->send(reinterpret_cast<const char*>(chunk.data()) + offset, chunk.size() - offset);
        if (n > 0) {
            offset += n;
            m_bytesSent.fetch_add(n);
            continue;
        }
        // At stop a send that took nothing (its time-out passed, or stop gave the connection up
        // because it sat in the send too long) means a server that no longer reads: the stop reports
        // that, not a lost connection. Waiting for it chunk after chunk could take minutes.
        if (m_stopping.load()) return SendResult::Stalled;
        if (!m_sink->isConnected()) return SendResult::Lost;
        std::unique_lock lock(m_queueMutex);
        m_queueWake.wait_for(lock, kSendRetryPause, [this] { return m_stopping.load(); });
    }
    return SendResult::Sent;
}

void StreamOutput::drainAtStop()
{
    std::vector<uint8_t> chunk;
    while (m_sink->isConnected() && takeChunk(chunk, std::chrono::milliseconds(0))) {
        const SendResult result = sendChunk(chunk);
        if (result != SendResult::Sent) {
            m_leftUnsent = true;
            writeDebug(m_name + " stopped with unsent audio: the server does not take it");
            return;
        }
    }
}

bool StreamOutput::waitForServerFree()
{
    // Real time, not the output's clock: the earlier output's stop runs on real time too.
    const auto deadline = std::chrono::steady_clock::now() + kServerFreeWait;
    while (!m_serverFree() && std::chrono::steady_clock::now() < deadline) {
        std::unique_lock lock(m_queueMutex);
        if (m_queueWake.wait_for(lock, kWaitStep, [this] { return m_stopping.load(); })) return false;
    }
    return !m_stopping.load();
}

void StreamOutput::runSender()
{
    ::pthread_setname_np(::pthread_self(), senderThreadName(m_name).c_str());
    struct Done {
        StreamOutput& output;
        ~Done()
        {
            {
                std::lock_guard lock(output.m_queueMutex);
                output.m_senderDone = true;
            }
            output.m_queueWake.notify_all();
        }
    } done{*this};
    if (m_serverFree && !waitForServerFree()) return;
    RetrySchedule schedule(m_config.retry, m_clock, m_seed ? *m_seed : std::random_device{}());
    bool connected = false;
    bool firstAttempt = true;
    bool quiet = false;
    bool everConnected = false;
    bool immediateRetryUsed = false;
    std::vector<uint8_t> chunk;

    for (;;) {
        if (m_stopping.load()) {
            if (connected) drainAtStop();
            return;
        }
        if (!connected) {
            if (!firstAttempt) {
                if (!schedule.canRetry()) {
                    reportStatus(StreamStatus::Failed,
                                 Message(KX_MSG("Still no connection after %1 attempts."),
                                         {std::to_string(schedule.attempts())}));
                    return;
                }
                const int64_t delayMs = schedule.nextDelay();
                const Message wait = waitText(delayMs);
                const Message failure = m_sink->failureMessage();
                reportStatus(StreamStatus::Reconnecting,
                             failure.isEmpty() ? wait : Message(KX_MSG("%1 (%2)"), {wait, failure}));
                if (!sleepFor(std::chrono::milliseconds(delayMs))) return;
                m_reconnects.fetch_add(1);
            }
            firstAttempt = false;
            if (!quiet) reportStatus(StreamStatus::Connecting, m_sink->connectingMessage(m_config.sink));
            quiet = false;
            if (m_sink->connect(m_config.sink)) {
                everConnected = true;
                clearQueue();
                m_restartEncoder.store(true);
                m_active.store(true);
                m_connectedSinceMs.store(nowMs());
                connected = true;
                schedule.reset();
                setConnected(true);
                // type names are the program's literals; the generic RTMP server's is translated
                reportStatus(StreamStatus::Streaming,
                             Message(KX_MSG("Connected to %1"), {Message(m_sink->typeName())}));
            } else {
                if (m_stopping.load()) return;  // given up by stop
                const SinkFailureKind kind = m_sink->failureKind();
                if (!isRetryableFailure(kind) &&
                    (!everConnected || kind != SinkFailureKind::CredentialsRejected)) {
                    reportStatus(StreamStatus::Failed, m_sink->failureMessage());
                    return;
                }
                if (!everConnected && !immediateRetryUsed) {
                    immediateRetryUsed = true;
                    writeDebug(m_name + " first attempt failed, trying again at once: " +
                               m_sink->failureMessage().render());
                    if (!sleepFor(kImmediateRetryDelay)) return;
                    firstAttempt = true;
                    quiet = true;
                }
            }
            continue;
        }

        const std::chrono::milliseconds interval = m_sink->pollInterval();
        const bool gotChunk = takeChunk(chunk, interval.count() > 0 ? interval : kDefaultPollInterval);
        if (gotChunk) {
            if (sendChunk(chunk) == SendResult::Stalled) {
                m_leftUnsent = true;
                return;  // stop asked while the server takes nothing: no drain
            }
        } else if (interval.count() > 0) {
            m_sink->tick();
        }
        if ((gotChunk || interval.count() > 0) && !m_sink->isConnected()) {
            // A sink that also sends in tick, given up by stop: the same stalled server.
            if (m_stopping.load()) {
                m_leftUnsent = true;
                return;
            }
            schedule.reset();
            connected = false;
            setConnected(false);
            m_active.store(false);
            m_connectedSinceMs.store(0);
            clearQueue();
            reportStatus(StreamStatus::Reconnecting, m_sink->failureMessage());
        }
    }
}

}  // namespace kestrelux
