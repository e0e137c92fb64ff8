/*
 * Runs one encoder thread per streamer. The GUI thread hands a still picture to the shared State
 * through setPicture. The thread converts that picture to NV12 once; then, on each paced 30 fps
 * slot, it repaints only the rows from equalizerTop() down with fresh bars, encodes the frame and
 * pushes the packet into the VideoFrame mailbox. The object and the thread each hold a shared_ptr
 * to the State, so the thread can finish after the destructor has detached it. An encode failure
 * closes and reopens the encoder and forces the next frame to be a keyframe.
 */
#include "engine/videostreamer.h"

#include "engine/bgratonv12.h"
#include "engine/debuglog.h"
#include "engine/equalizerbars.h"
#include "engine/h264encoder.h"
#include "engine/message.h"
#include "engine/spectrumtap.h"
#include "engine/vectorstate.h"
#include "engine/videorenderer.h"
#include "output/videoframe.h"

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace kestrelux {

namespace {

constexpr const char* kTag = "VIDEO";
// Length of the window over which skipped pacer slots are summed before one log line.
constexpr int64_t kReportEveryNs = 5'000'000'000;
// Short, and setPicture wakes the wait early, so an idle thread picks up a new picture within one
// notify.
constexpr auto kIdleWait = std::chrono::milliseconds(10);
// Pause between failed reopen attempts; a stop request still cuts it short.
constexpr auto kReopenWait = std::chrono::milliseconds(1000);

// Formats into a 160-byte buffer; vsnprintf cuts longer lines to fit rather than overflowing.
__attribute__((format(printf, 1, 2))) void logLine(const char* format, ...)
{
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    DebugLog::write(kTag, line);
}

}  // namespace

// Everything the thread needs, kept alive by whichever of the object or the thread lets go last.
struct VideoStreamer::State {
    State(std::shared_ptr<VideoFrame> mailboxIn, std::shared_ptr<SpectrumTap> tapIn, unsigned kbps,
          ErrorCallback callback, FramePacer::Clock& clockIn)
        : mailbox(std::move(mailboxIn)), tap(std::move(tapIn)), bitrateKbps(kbps),
          onError(std::move(callback)), clock(clockIn)
    {}

    // With no callback set, the text is dropped; the call runs on the streamer thread.
    void report(const QString& text) const
    {
        if (onError) onError(text);
    }
    // Waits up to the time given; true when stop was asked.
    bool waitForStop(std::chrono::milliseconds timeout, bool alsoOnNewPicture)
    {
        // Returns true only when stop is set. A wake for a new picture satisfies the predicate,
        // but the trailing stop check turns it into false, so the caller just continues.
        std::unique_lock lock(mutex);
        return wake.wait_for(lock, timeout, [&] {
            return stop.load() || (alsoOnNewPicture && pictureChanged);
        }) && stop.load();
    }

    const std::shared_ptr<VideoFrame> mailbox;
    const std::shared_ptr<SpectrumTap> tap;
    const unsigned bitrateKbps;
    const ErrorCallback onError;
    FramePacer::Clock& clock;

    // pictureChanged is also read and written only under this lock.
    std::mutex mutex;  // guards the next three
    std::condition_variable wake;
    QImage picture;
    bool equalizer = false;
    bool pictureChanged = false;
    // Atomic so the loop can test it without the lock; it is still set under the mutex so a waiter
    // cannot miss the notify.
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> framesMade{0};
    std::atomic<uint64_t> idlePasses{0};
};

VideoStreamer::VideoStreamer(std::shared_ptr<VideoFrame> mailbox, std::shared_ptr<SpectrumTap> tap,
                             unsigned bitrateKbps, ErrorCallback onError, FramePacer::Clock& clock)
    : m_state(
          std::make_shared<State>(std::move(mailbox), std::move(tap), bitrateKbps, std::move(onError), clock))
{
    // The thread takes its own copy of the shared_ptr.
    m_thread = std::thread(run, m_state);
}

VideoStreamer::~VideoStreamer()
{
    {
        // Setting stop under the lock before notifying means a thread inside wait_for either sees
        // it or is woken.
        const std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->wake.notify_all();
    if (!m_thread.joinable()) return;
    // If the thread is destroying its own streamer (from the error callback), join would wait on
    // itself; detaching lets it see stop at the loop top and exit.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();  // it holds its own share of the state and leaves after this pass
    else
        m_thread.join();
}

uint64_t VideoStreamer::framesMade() const
{
    return m_state->framesMade.load();
}

uint64_t VideoStreamer::idlePasses() const
{
    return m_state->idlePasses.load();
}

void VideoStreamer::setPicture(const QImage& picture, bool equalizer)
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->picture = picture;
        m_state->equalizer = equalizer;
        m_state->pictureChanged = true;
    }
    // Wakes an idle wait at once, so the new picture is not delayed by up to 10 ms.
    m_state->wake.notify_all();
}

void VideoStreamer::run(std::shared_ptr<State> state)
{
    pthread_setname_np(pthread_self(), "qw-video");
    clearUpperVectorState();
    FramePacer::Clock& clock = state->clock;

    auto encoder = std::make_unique<H264Encoder>();
    // On failure the thread ends here: no frames are ever made and framesMade stays 0.
    if (!encoder->open(kWidth, kHeight, state->bitrateKbps, kFps)) {
        logLine("the H.264 encoder could not start (%u kbit/s)", state->bitrateKbps);
        state->report(
            QString::fromUtf8(KX_MSG("Video: the H.264 encoder could not start; sending audio only.")));
        return;
    }

    // Backdated by one interval so the first encoded frame already counts as due for a keyframe.
    int64_t lastKeyframeNs = clock.nowNs() - kKeyframeIntervalNs;
    FramePacer pacer(clock);
    pacer.start(kFps);
    uint64_t skippedSlots = 0;
    int failedPictures = 0;
    bool failureReported = false;
    bool keyframeAfterFailure = false;
    int64_t reportTimeNs = clock.nowNs();
    EqualizerBars bars;
    QImage still;
    QImage frame;
    std::vector<uint8_t> nv12(nv12Size(kWidth, kHeight), 0);
    H264Output output;
    const int bandTop = equalizerTop();

    while (!state->stop.load()) {
        bool changed = false;
        bool equalizer = false;
        {
            // The picture is taken only when marked changed; the equalizer flag is re-read on
            // every pass.
            const std::lock_guard lock(state->mutex);
            if (state->pictureChanged) {
                state->pictureChanged = false;
                still = state->picture;
                changed = true;
            }
            equalizer = state->equalizer;
        }
        // Any other size or format is stretched to 960 x 540 RGB32, ignoring aspect. frame is a
        // separate copy so the bars never land in still, and the whole NV12 buffer is rebuilt once
        // per new picture.
        if (changed && !still.isNull()) {
            if (still.format() != QImage::Format_RGB32 || still.width() != static_cast<int>(kWidth) ||
                still.height() != static_cast<int>(kHeight))
                still = still.convertToFormat(QImage::Format_RGB32)
                            .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            frame = still.copy();
            bgraToNv12(frame.constBits(), static_cast<size_t>(frame.bytesPerLine()), kWidth, kHeight, 0,
                       kHeight, nv12.data());
        }
        // No picture yet: nothing is encoded, and the pass is counted as idle.
        if (still.isNull()) {
            state->idlePasses.fetch_add(1);
            state->waitForStop(kIdleWait, true);
            continue;
        }

        // Adds the slots waitNext reports as missed.
        skippedSlots += pacer.waitNext();
        if (clock.nowNs() - reportTimeNs >= kReportEveryNs) {
            if (skippedSlots != 0) {
                logLine("video: %llu frame(s) skipped in 5 s, the thread cannot keep 30 fps",
                        static_cast<unsigned long long>(skippedSlots));
                skippedSlots = 0;
            }
            reportTimeNs = clock.nowNs();
        }

        // Copies rows 434..539 back from still to erase last frame's bars, draws new ones, then
        // reconverts only those 106 rows. Without the equalizer, the unchanged NV12 buffer is
        // simply encoded again.
        if (equalizer) {
            const size_t stride = static_cast<size_t>(frame.bytesPerLine());
            for (int row = bandTop; row < static_cast<int>(kHeight); ++row)
                std::memcpy(frame.scanLine(row), still.constScanLine(row), stride);
            const std::vector<float> bands =
                state->tap ? state->tap->bands(kEqualizerBarCount) : std::vector<float>{};
            drawEqualizer(frame, bands, bars);
            bgraToNv12(frame.constBits(), stride, kWidth, kHeight, bandTop, kHeight, nv12.data());
        }

        // exchange clears the request, so one request yields one forced keyframe.
        const bool requested = state->mailbox && state->mailbox->keyframeRequested.exchange(false);
        bool forceKeyframe = false;
        // After a reopen the first frame is forced to a keyframe. Otherwise a request, a new
        // picture, or 2 s since the last delivered keyframe forces one.
        if (keyframeAfterFailure) {
            keyframeAfterFailure = false;
            forceKeyframe = true;
        } else {
            forceKeyframe = requested || changed || clock.nowNs() - lastKeyframeNs >= kKeyframeIntervalNs;
        }

        if (encoder->encode(nv12.data(), forceKeyframe, output)) {
            if (failedPictures > 0) {
                logLine("encode works again after %d dropped frame(s)", failedPictures);
                failedPictures = 0;
            }
            failureReported = false;
            // An empty output sends nothing and is not counted.
            if (!output.data.empty() && state->mailbox) {
                VideoFrame& mailbox = *state->mailbox;
                {
                    const std::lock_guard lock(mailbox.mutex);
                    // The stored sequence header changes only with a keyframe that carries one.
                    if (output.keyframe && !output.sequenceHeader.empty())
                        mailbox.sequenceHeader = output.sequenceHeader;
                    mailbox.width = static_cast<int>(kWidth);
                    mailbox.height = static_cast<int>(kHeight);
                }
                // push takes the mailbox lock itself and applies the queue's drop rule
                mailbox.push({std::move(output.data), output.keyframe, pacer.deadline()});
                state->framesMade.fetch_add(1);
                // The keyframe clock restarts only when a keyframe actually reaches the mailbox.
                if (output.keyframe) lastKeyframeNs = clock.nowNs();
            }
            continue;
        }

        // Reported once per run of failures; the next success re-arms it.
        if (!failureReported) {
            failureReported = true;
            logLine("encode failed, step 0x%08x, hr 0x%08x", encoder->lastStep(),
                    static_cast<uint32_t>(encoder->lastResult()));
            state->report(QString::fromUtf8(KX_MSG("Video: encoding failed (0x%1)."))
                              .arg(encoder->lastStep(), 8, 16, QLatin1Char('0')));
        }
        // Reopens at once; if that fails, it waits 1 s and the loop goes on to the next frame.
        encoder->close();
        if (encoder->open(kWidth, kHeight, state->bitrateKbps, kFps)) {
            logLine("encoder reopened after a failure");
        } else {
            logLine("encoder could not be reopened; trying again in 1 s");
            state->waitForStop(kReopenWait, false);
        }
        keyframeAfterFailure = true;
        ++failedPictures;
    }

    // Reached only after stop.
    encoder->close();
    pacer.stop();
}

}  // namespace kestrelux
