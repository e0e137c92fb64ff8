/*
 * Turns the AAC bytes given to send() and the H.264 frames taken from the shared video mailbox
 * into FLV tags, queues each kind with a millisecond timestamp measured from the publish time, and
 * lets pumpMedia send them in timestamp order. resetMedia sets that publish time and clears all
 * per-connection media state. The metadata message and the sequence headers go out at timestamp 0,
 * before any media tag. Video timestamps are shifted by the smoothed audio lead so both kinds
 * share the audio time line. The mailbox is read only under its own mutex.
 */
#include "output/rtmpsink.h"

#include "engine/debuglog.h"
#include "output/flvtags.h"

#include <algorithm>
#include <cstdio>

namespace kestrelux {
namespace {

// Bounds the work one pumpMedia call does, so a long backlog is sent over several calls.
constexpr size_t kMaxTagsPerPump = 2000;
// Checked after parsing and pumping, so only bytes that no whole frame has consumed count.
constexpr size_t kMaxAdtsBufferBytes = 65536;  // more without a frame: no ADTS stream

}  // namespace

// Integer division truncates the nanosecond difference toward zero.
int64_t RtmpSink::msSincePublish() const
{
    return (m_clock() - m_publishTime) / 1000000;
}

// The -1 values mean "none yet" and are tested for that; taking the clock here makes
// msSincePublish start at zero.
void RtmpSink::resetMedia()
{
    m_adts.clear();
    m_aacFrames = 0;
    m_audioQueue.clear();
    m_videoQueue.clear();
    m_publishTime = m_clock();
    m_audioBase = -1;
    m_clockSkew = 0.0;
    m_lastVideoTimestamp = -1;
    m_audioClock = -1;
    m_lastVideoSent = 0;
    m_lastAudioSent = 0;
    m_mediaBase = 0;
    m_lastSentTimestamp = 0;
    m_mediaStarted = false;
    m_videoReady = false;
    m_audioOnly = false;
    m_avcSequenceHeader.clear();
    m_videoFramesSent = 0;
    m_videoBytesSent = 0;
    m_droppedVideoFrames = 0;
    m_waitForVideoKeyframe = false;
    m_audioFramesSent = 0;
    m_lastLoggedSecond = -1;
}

// Width and height are read under the mailbox mutex because the producer thread writes them.
bool RtmpSink::sendMetadata()
{
    flv::StreamInfo info;
    info.sampleRate = m_sampleRate;
    info.channels = m_channels;
    info.audioKbps = m_config.bitrateKbps;
    info.withVideo = m_config.withVideo;
    info.videoKbps = m_config.videoBitrateKbps;
    if (m_config.withVideo) {
        const std::lock_guard lock(m_video->mutex);
        info.width = m_video->width;
        info.height = m_video->height;
    }
    return sendMediaMessage(rtmp::kData, 0, flv::metadataPayload(info));
}

// m_mediaStarted is set only once the needed headers have gone out, and the video header is sent
// only when video was found ready.
bool RtmpSink::sendSequenceHeaders()
{
    if (!sendMediaMessage(rtmp::kAudio, 0, flv::aacSequenceHeader(m_sampleRate, m_channels))) return false;
    if (m_videoReady && !sendMediaMessage(rtmp::kVideo, 0, flv::avcSequenceHeader(m_avcSequenceHeader)))
        return false;
    m_mediaStarted = true;
    return true;
}

// Incoming messages are polled first because that may fail the connection; 0 is returned whenever
// the sink is not connected afterwards.
size_t RtmpSink::send(const char* data, size_t length)
{
    if (m_state != SinkState::Connected || !data || length == 0) return 0;
    pollIncoming();
    if (m_state != SinkState::Connected) return 0;

    m_adts.insert(m_adts.end(), data, data + length);
    const int64_t now = msSincePublish();
    size_t offset = 0;
    while (m_adts.size() - offset >= flv::kAdtsHeaderBytes) {
        size_t frameLength = 0;
        const flv::AdtsFrame frame =
            flv::inspectAdts(m_adts.data() + offset, m_adts.size() - offset, frameLength);
        // Frames carrying a CRC are refused just like invalid ones.
        if (frame == flv::AdtsFrame::Invalid || frame == flv::AdtsFrame::HasCrc) {
            failWith(SinkFailureKind::WrongProtocol,
                     Message(KX_MSG("The AAC encoder produced an invalid frame.")));
            return 0;
        }
        if (frame == flv::AdtsFrame::NeedMore) break;
        // The first frame anchors the audio time line to the wall clock.
        if (m_audioBase < 0) m_audioBase = now;
        // Derived from the frame count, not summed per frame, so rounding never accumulates; with
        // 1024 samples per frame at 44100 Hz, frame 43 lands 43*1024*1000/44100 = 998 ms after the
        // base.
        const int64_t timestamp =
            m_audioBase + static_cast<int64_t>(m_aacFrames * flv::kAacFrameSamples * 1000 / m_sampleRate);
        // Exponential smoothing with weight 0.02: a skew of 0 and a lead of 100 ms give 2 ms.
        m_clockSkew += (static_cast<double>(timestamp - now) - m_clockSkew) * 0.02;
        m_audioClock = timestamp;
        m_audioQueue.push_back({rtmp::kAudio, timestamp, false,
                                flv::aacFrameBody(m_channels, m_adts.data() + offset, frameLength)});
        ++m_aacFrames;
        offset += frameLength;
    }
    // Only whole frames are removed; a partial frame stays for the next call.
    m_adts.erase(m_adts.begin(), m_adts.begin() + static_cast<std::ptrdiff_t>(offset));
    pumpMedia();
    if (m_state != SinkState::Connected) return 0;
    if (m_adts.size() > kMaxAdtsBufferBytes) {
        failWith(SinkFailureKind::WrongProtocol, Message(KX_MSG("The AAC stream has no frame boundaries.")));
        return 0;
    }
    return length;
}

// The mailbox's queue is swapped out so the lock is held only briefly, and the mailbox is drained
// even in audio-only mode so it cannot grow.
void RtmpSink::takeVideoFrames()
{
    std::deque<EncodedVideoFrame> frames;
    {
        const std::lock_guard lock(m_video->mutex);
        if (!m_video->sequenceHeader.empty()) m_avcSequenceHeader = m_video->sequenceHeader;
        frames.swap(m_video->frames);
    }
    if (m_audioOnly) return;
    for (EncodedVideoFrame& frame : frames) {
        // Frame timestamps are steady-clock nanoseconds, the same clock as m_publishTime.
        const int64_t ms = (frame.timestamp - m_publishTime) / 1000000;
        if (ms < 0) {
            // Made for a frame slot that began before publishing, possibly in answer to the request
            // made then: without another, the picture would wait for the producer's next regular
            // keyframe.
            if (frame.keyframe) m_video->keyframeRequested.store(true);
            continue;
        }
        // Set after a lag drop found no keyframe: frames that depend on dropped ones are discarded
        // until the next keyframe.
        if (m_waitForVideoKeyframe) {
            if (!frame.keyframe) {
                ++m_droppedVideoFrames;
                continue;
            }
            m_waitForVideoKeyframe = false;
        }
        // The skew is truncated toward zero; with a skew of 40.7 a frame at 1000 ms gets 1040, and
        // a following frame also at 1040 is raised to 1041 so video timestamps strictly increase.
        int64_t timestamp = static_cast<int64_t>(m_clockSkew) + ms;
        if (timestamp <= m_lastVideoTimestamp) timestamp = m_lastVideoTimestamp + 1;
        m_lastVideoTimestamp = timestamp;
        m_videoQueue.push_back(
            {rtmp::kVideo, timestamp, frame.keyframe, flv::avcFrameBody(frame.keyframe, frame.data)});
    }
}

void RtmpSink::pumpMedia()
{
    if (m_state != SinkState::Connected) return;
    if (m_config.withVideo) takeVideoFrames();

    if (!m_mediaStarted) {
        // Before starting, video waits for a sequence header and a keyframe; leading non-keyframes
        // are dropped because they cannot be decoded without one.
        if (m_config.withVideo && !m_videoReady && !m_audioOnly) {
            while (!m_videoQueue.empty() && !m_videoQueue.front().keyframe)
                m_videoQueue.pop_front();
            if (!m_avcSequenceHeader.empty() && !m_videoQueue.empty()) {
                m_videoReady = true;
            } else if (msSincePublish() < kVideoStartWaitMs) {
                // While waiting, the oldest audio is dropped so the queue keeps at most
                // kMaxWaitingAudioTags tags.
                while (m_audioQueue.size() > kMaxWaitingAudioTags)
                    m_audioQueue.pop_front();
                return;
            } else {
                DebugLog::write(kTag, "No video keyframe within 5 s; starting with audio only.");
                m_videoQueue.clear();
                m_audioOnly = true;
            }
        }
        // Audio older than the first keyframe is dropped so the stream opens at timestamp 0 with a
        // keyframe.
        int64_t base = 0;
        if (m_videoReady) {
            base = m_videoQueue.front().timestamp;
            while (!m_audioQueue.empty() && m_audioQueue.front().timestamp < base)
                m_audioQueue.pop_front();
        } else {
            if (m_audioQueue.empty()) return;
            base = m_audioQueue.front().timestamp;
        }
        m_mediaBase = base;
        if (!sendSequenceHeaders()) return;
    }

    // Lag is measured against the newest audio timestamp; the wall clock is used only before any
    // audio came.
    const int64_t now = m_audioClock >= 0 ? m_audioClock : msSincePublish();
    if (m_videoReady && !m_videoQueue.empty()) {
        const int64_t lag = now - m_videoQueue.front().timestamp;
        if (lag > kVideoMaxLagMs) {
            size_t dropped = 0;
            // Searches from the newest end for the latest keyframe; with 10 queued and that
            // keyframe at index 6, rend - it - 1 = 6 tags are dropped.
            const auto keyframe = std::find_if(m_videoQueue.rbegin(), m_videoQueue.rend(),
                                               [](const MediaTag& tag) { return tag.keyframe; });
            if (keyframe == m_videoQueue.rend()) {
                dropped = m_videoQueue.size();
                m_videoQueue.clear();
                m_waitForVideoKeyframe = true;
            } else {
                dropped = static_cast<size_t>(m_videoQueue.rend() - keyframe - 1);
                m_videoQueue.erase(m_videoQueue.begin(),
                                   m_videoQueue.begin() + static_cast<std::ptrdiff_t>(dropped));
            }
            if (dropped > 0) {
                m_droppedVideoFrames += dropped;
                DebugLog::write(kTag, "DROP video " + std::to_string(dropped) + " frames: the line is " +
                                          std::to_string(lag) + " ms behind; continuing from a keyframe");
            }
        }
    }

    // When only one kind is queued, it waits until it is kAudioHoldBackMs behind the audio clock,
    // giving the other kind time to arrive; audio alone is sent at once when video is not in use.
    const int64_t limit = now - kAudioHoldBackMs;
    for (size_t sent = 0; sent < kMaxTagsPerPump; ++sent) {
        const bool haveAudio = !m_audioQueue.empty();
        const bool haveVideo = m_videoReady && !m_videoQueue.empty();
        std::deque<MediaTag>* queue = nullptr;
        // With both queued the older front goes first, video on a tie.
        if (haveAudio && haveVideo)
            queue = m_videoQueue.front().timestamp <= m_audioQueue.front().timestamp ? &m_videoQueue
                                                                                     : &m_audioQueue;
        else if (haveAudio && (!m_videoReady || m_audioQueue.front().timestamp <= limit))
            queue = &m_audioQueue;
        else if (haveVideo && m_videoQueue.front().timestamp <= limit)
            queue = &m_videoQueue;
        if (!queue) break;

        MediaTag tag = std::move(queue->front());
        queue->pop_front();
        // Relative to the media base, clamped at 0 and never below the last sent timestamp, so
        // timestamps on the wire never decrease.
        const auto timestamp = std::max(
            m_lastSentTimestamp, static_cast<uint32_t>(std::max<int64_t>(0, tag.timestamp - m_mediaBase)));
        if (!sendMediaMessage(tag.type, timestamp, tag.body)) break;
        m_lastSentTimestamp = timestamp;
        m_bytesSent += tag.body.size();
        if (tag.type == rtmp::kVideo) {
            ++m_videoFramesSent;
            m_videoBytesSent += tag.body.size();
            m_lastVideoSent = timestamp;
        } else {
            ++m_audioFramesSent;
            m_lastAudioSent = timestamp;
        }
        // Logs at most once per second of stream time.
        if (static_cast<int>(timestamp / 1000) != m_lastLoggedSecond) {
            m_lastLoggedSecond = static_cast<int>(timestamp / 1000);
            char line[320];
            std::snprintf(
                line, sizeof line,
                "MEDIA ts=%u video_ts=%u video_frames=%llu video_bytes=%llu audio_ts=%u audio_frames=%llu "
                "queued_video=%zu queued_audio=%zu skew=%.0f dropped_video=%llu",
                timestamp, m_lastVideoSent, static_cast<unsigned long long>(m_videoFramesSent),
                static_cast<unsigned long long>(m_videoBytesSent), m_lastAudioSent,
                static_cast<unsigned long long>(m_audioFramesSent), m_videoQueue.size(), m_audioQueue.size(),
                m_clockSkew, static_cast<unsigned long long>(m_droppedVideoFrames));
            DebugLog::write(kTag, line);
        }
    }
}

}  // namespace kestrelux
