#pragma once

#include "output/rtmpchunkreader.h"
#include "output/rtmpwire.h"
#include "output/sinkconfig.h"
#include "output/streamsinkbase.h"
#include "output/videoframe.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kestrelux {

// "%1 (%2)" or "%1 (%2, encrypted)": the RTMP service's display name and the host.
Message describeRtmpTarget(const SinkConfig& config);

// Publishes one live stream to an RTMP or RTMPS ingest point: handshake, chunk stream, the
// command exchange from "connect" to "publish", AAC audio from ADTS frames and H.264 video from
// the video mailbox, interleaved on one time line. Driven by the stream output's sender thread
// only; the video mailbox is the one object shared with another thread.
class RtmpSink final : public StreamSinkBase {
public:
    // Steady-clock nanoseconds; tests pass their own clock.
    using Clock = std::function<int64_t()>;

    struct MediaTag {
        uint8_t type = 0;       // 8 audio, 9 video
        int64_t timestamp = 0;  // ms since publishing
        bool keyframe = false;
        std::vector<uint8_t> body;  // FLV tag body
    };
    using InboundChunkStream = RtmpChunkReader::InboundChunkStream;
    using OutboundChunkStream = rtmp::OutboundChunkStream;

    static constexpr std::chrono::milliseconds kPollInterval{5};
    static constexpr int64_t kVideoStartWaitMs = 5000;  // then audio only
    static constexpr int64_t kVideoMaxLagMs = 700;      // then video skips to a keyframe
    static constexpr int64_t kAudioHoldBackMs = 500;    // audio waits this long for stalled video
    static constexpr size_t kMaxWaitingAudioTags = 480;

    RtmpSink();
    explicit RtmpSink(Clock clock);
    ~RtmpSink() override;
    RtmpSink(const RtmpSink&) = delete;
    RtmpSink& operator=(const RtmpSink&) = delete;

    bool connect(const SinkConfig& config) override;
    void disconnect() override;
    size_t send(const char* data, size_t length) override;
    bool updateTitle(const SinkConfig& config, const StreamMetadata& metadata, Message& error) override;
    bool supportsTitles() const override { return false; }
    std::shared_ptr<VideoFrame> videoFrame() const override { return m_video; }
    std::chrono::milliseconds pollInterval() const override { return kPollInterval; }
    void tick() override;
    const char* typeName() const override { return m_typeName; }
    Message connectingMessage(const SinkConfig& config) const override;

    // Media counters of the current connection (sender thread).
    uint64_t audioFramesSent() const { return m_audioFramesSent; }
    uint64_t videoFramesSent() const { return m_videoFramesSent; }
    uint64_t droppedVideoFrames() const { return m_droppedVideoFrames; }
    uint64_t pingsAnswered() const { return m_pingsAnswered; }
    // Bytes the chunk reader holds for messages not yet complete.
    uint64_t bufferedInboundBytes() const { return m_reader.bufferedBytes(); }

private:
    static constexpr const char* kTag = "RTMP";  // of the debug log

    // Connection, login and commands (rtmpsink.cpp).
    bool handshake();
    void handshakeFailure(size_t bytesRead, int64_t receiveResult);
    bool sendMessage(uint32_t csid, uint8_t type, int32_t messageStreamId, uint32_t timestamp,
                     const std::vector<uint8_t>& payload);
    bool sendMediaMessage(uint8_t type, uint32_t timestamp, const std::vector<uint8_t>& body);
    bool sendRaw(const uint8_t* data, size_t length);
    // Login: waits until one whole message has come; false (and failed) when it cannot.
    bool readMessage(uint8_t& type, std::vector<uint8_t>& payload);
    void pollIncoming();
    bool handleMessage(uint8_t type, const std::vector<uint8_t>& payload);
    void failWith(SinkFailureKind kind, Message message);
    Message lostConnectionMessage() const;

    bool connectApplication();
    bool createStream();
    bool publish();
    bool sendCommand(const char* name, int transactionId,
                     const std::optional<std::string>& argument = std::nullopt);
    bool readCommand(std::vector<uint8_t>& payload);
    std::string maskKey(std::string text) const;

    // The media pump (rtmpsink_media.cpp): ADTS frames and video frames become FLV tags, sent
    // interleaved on one time line.
    bool sendMetadata();
    bool sendSequenceHeaders();
    void takeVideoFrames();
    void pumpMedia();
    int64_t msSincePublish() const;
    void resetMedia();

    Clock m_clock;
    SinkConfig m_config;
    const char* m_typeName = "RTMP";
    uint32_t m_chunkSizeOut = rtmp::kDefaultChunkSize;
    RtmpChunkReader m_reader;
    int32_t m_messageStreamId = 0;
    uint32_t m_sampleRate = 44100;
    uint16_t m_channels = 2;
    std::vector<uint8_t> m_adts;
    std::vector<uint8_t> m_out;  // outgoing chunks, reused
    uint64_t m_aacFrames = 0;
    std::deque<MediaTag> m_audioQueue;
    std::deque<MediaTag> m_videoQueue;

    int64_t m_publishTime = 0;
    int64_t m_audioBase = -1;
    double m_clockSkew = 0.0;  // smoothed lead of audio timestamps over the wall clock, ms
    int64_t m_lastVideoTimestamp = -1;
    int64_t m_audioClock = -1;  // timestamp of the newest AAC frame
    uint32_t m_lastVideoSent = 0;
    uint32_t m_lastAudioSent = 0;
    int64_t m_mediaBase = 0;
    uint32_t m_lastSentTimestamp = 0;
    bool m_mediaStarted = false;
    bool m_videoReady = false;
    bool m_audioOnly = false;  // no keyframe came in time: video is dropped for this connection
    std::vector<uint8_t> m_avcSequenceHeader;

    std::map<int, OutboundChunkStream> m_outbound;
    std::shared_ptr<VideoFrame> m_video;
    uint64_t m_videoFramesSent = 0;
    uint64_t m_videoBytesSent = 0;
    uint64_t m_droppedVideoFrames = 0;
    bool m_waitForVideoKeyframe = false;
    uint64_t m_audioFramesSent = 0;
    int m_lastLoggedSecond = -1;

    uint64_t m_bytesReceived = 0;
    int m_loginMessages = 0;
    uint64_t m_lastAckBytes = 0;
    uint32_t m_ackWindow = 2500000;
    uint64_t m_pingsAnswered = 0;
};

}  // namespace kestrelux
