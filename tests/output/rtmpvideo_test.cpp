#include "engine/bgratonv12.h"
#include "engine/h264encoder.h"
#include "output/rtmpsink.h"
#include "output/serveraddress.h"
#include "output/videoframe.h"
#include "tests/support/audiocheck.h"
#include "tests/support/flvfile.h"
#include "tests/support/nginxrtmp.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr int64_t kMs = 1000000;  // ns
constexpr int kRate = 44100;

// A publisher with a clock of its own: the test moves time, pushes H.264 frames into the mailbox
// as the video streamer would, and hands over AAC frames when their time has come.
class VideoPublish {
public:
    bool start(const std::string& key, double audioSeconds = 6.0, uint32_t videoKbps = 500)
    {
        const Bytes aac = qwtest::makeAdtsAac(m_dir.path(), audioSeconds, kRate, 2);
        for (size_t at = 0; at + 7 <= aac.size();) {
            const size_t length =
                (static_cast<size_t>(aac[at + 3] & 3) << 11) | (aac[at + 4] << 3) | (aac[at + 5] >> 5);
            if (length < 7 || at + length > aac.size()) break;
            m_audio.emplace_back(aac.begin() + static_cast<std::ptrdiff_t>(at),
                                 aac.begin() + static_cast<std::ptrdiff_t>(at + length));
            at += length;
        }
        m_clip = qwtest::makeH264Clip(m_dir.path(), 6.0, 30);
        if (m_audio.empty() || m_clip.frames.empty() || !m_nginx.start()) return false;
        SinkConfig config;
        Message error;
        parseServerAddress("rtmp://127.0.0.1:" + std::to_string(m_nginx.port()) + "/live", config.address,
                           error);
        config.streamKey = key;
        config.sampleRateHz = kRate;
        config.channels = 2;
        config.withVideo = true;
        config.videoBitrateKbps = videoKbps;
        m_key = key;
        if (!m_sink.connect(config)) return false;
        m_start = m_now;
        return true;
    }

    // Moves the clock to t ms after publishing, handing over every AAC frame that is due, then ticks.
    void advanceTo(int64_t t)
    {
        m_now = m_start + t * kMs;
        while (m_nextAudio < m_audio.size() && static_cast<int64_t>(m_nextAudio) * 1024 * 1000 / kRate <= t) {
            const Bytes& frame = m_audio[m_nextAudio++];
            ASSERT_EQ(m_sink.send(reinterpret_cast<const char*>(frame.data()), frame.size()), frame.size())
                << m_sink.failureMessage().render();
        }
        m_sink.tick();
    }

    // Pushes clip frame `index`, stamped t ms after publishing.
    void pushFrame(size_t index, int64_t t)
    {
        const auto& source = m_clip.frames.at(index);
        m_sink.videoFrame()->push({source.data, source.keyframe, m_start + t * kMs});
    }

    void setSequenceHeader() { setSequenceHeader(m_clip.decoderConfiguration); }
    void setSequenceHeader(const Bytes& header)
    {
        const std::lock_guard lock(m_sink.videoFrame()->mutex);
        m_sink.videoFrame()->sequenceHeader = header;
    }

    // Pushes a picture of our own, stamped t ms after publishing.
    void pushFrame(const Bytes& data, bool keyframe, int64_t t)
    {
        m_sink.videoFrame()->push({data, keyframe, m_start + t * kMs});
    }

    // Ends the stream and returns the recording's tags.
    std::vector<qwtest::FlvTag> finish()
    {
        m_sink.disconnect();
        EXPECT_TRUE(m_nginx.stopGracefully());
        return qwtest::readFlvTags(recording());
    }

    std::string recording() const { return m_nginx.recording(m_key); }
    RtmpSink& sink() { return m_sink; }
    const qwtest::H264Clip& clip() const { return m_clip; }
    size_t audioFramesDue(int64_t t) const { return static_cast<size_t>(t * kRate / 1024 / 1000) + 1; }

private:
    qwtest::TempDir m_dir;
    qwtest::NginxRtmp m_nginx;
    int64_t m_now = 1000000 * kMs;
    int64_t m_start = 0;
    RtmpSink m_sink{[this] { return m_now; }};
    std::vector<Bytes> m_audio;
    size_t m_nextAudio = 0;
    qwtest::H264Clip m_clip;
    std::string m_key;
};

std::string streamsOf(const std::string& path)
{
    return qwtest::runCommand(
               {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "default=nw=1", path})
        .second;
}

void expectRisingTimestamps(const std::vector<qwtest::FlvTag>& tags)
{
    uint32_t last = 0;
    for (size_t i = 0; i < tags.size(); ++i) {
        EXPECT_GE(tags[i].timestamp, last) << "tag " << i;
        last = tags[i].timestamp;
    }
}

bool isVideoKeyframe(const qwtest::FlvTag& tag)
{
    return tag.type == 9 && tag.body.size() > 1 && tag.body[0] == 0x17 && tag.body[1] == 0x01;
}

TEST(RtmpVideo, H264AndAacInterleaveInTimestampOrder)
{
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("ffmpeg");
    VideoPublish publish;
    ASSERT_TRUE(publish.start("video-key")) << publish.sink().failureMessage().render();
    EXPECT_TRUE(publish.sink().videoFrame()->keyframeRequested.load())
        << "the producer is asked for a keyframe";

    publish.setSequenceHeader();
    const size_t frames = 90;  // 3 s at 30 frames/s
    for (size_t i = 0; i < frames; ++i) {
        const int64_t t = static_cast<int64_t>(i) * 1000 / 30;
        publish.pushFrame(i, t);
        publish.advanceTo(t);
    }
    publish.advanceTo(3000);
    EXPECT_EQ(publish.sink().droppedVideoFrames(), 0u);
    EXPECT_GT(publish.sink().videoFramesSent(), 60u);

    const auto tags = publish.finish();
    const std::string streams = streamsOf(publish.recording());
    EXPECT_NE(streams.find("codec_name=h264"), std::string::npos) << streams;
    EXPECT_NE(streams.find("codec_name=aac"), std::string::npos) << streams;
    EXPECT_EQ(qwtest::decodeErrors(publish.recording()), "");

    ASSERT_GT(tags.size(), 100u);
    expectRisingTimestamps(tags);
    // Each track starts with its sequence header at 0; the first picture is a keyframe at 0.
    const auto firstAudio = std::find_if(tags.begin(), tags.end(), [](const auto& t) { return t.type == 8; });
    const auto firstVideo = std::find_if(tags.begin(), tags.end(), [](const auto& t) { return t.type == 9; });
    ASSERT_NE(firstAudio, tags.end());
    ASSERT_NE(firstVideo, tags.end());
    EXPECT_EQ(firstAudio->body, (Bytes{0xAF, 0x00, 0x12, 0x10}));
    EXPECT_EQ(firstVideo->body[1], 0x00);
    EXPECT_EQ(firstVideo->timestamp, 0u);
    const auto firstPicture =
        std::find_if(firstVideo + 1, tags.end(), [](const auto& t) { return t.type == 9; });
    ASSERT_NE(firstPicture, tags.end());
    EXPECT_TRUE(isVideoKeyframe(*firstPicture));
    EXPECT_EQ(firstPicture->timestamp, 0u);
    // Interleaved: within the first second both kinds alternate many times.
    int switches = 0;
    for (size_t i = 3; i < tags.size() && tags[i].timestamp < 1000; ++i)
        switches += tags[i].type != tags[i - 1].type;
    EXPECT_GT(switches, 40);
}

TEST(RtmpVideo, AKeyframeMadeForASlotBeforePublishingIsAskedForAgain)
{
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("ffmpeg");
    VideoPublish publish;
    ASSERT_TRUE(publish.start("early-key")) << publish.sink().failureMessage().render();
    std::atomic<bool>& requested = publish.sink().videoFrame()->keyframeRequested;
    // The producer takes the request in the middle of a frame whose slot began before publishing.
    ASSERT_TRUE(requested.exchange(false));
    publish.setSequenceHeader();
    publish.pushFrame(0, -5);
    publish.advanceTo(10);
    EXPECT_TRUE(requested.exchange(false)) << "the early keyframe cannot start the video: ask again";
    EXPECT_EQ(publish.sink().videoFramesSent(), 0u);

    // The next frame answers; the video starts with it, not with a regular keyframe seconds later.
    for (size_t i = 0; i < 30; ++i) {
        const int64_t t = 33 + static_cast<int64_t>(i) * 1000 / 30;
        publish.pushFrame(i, t);
        publish.advanceTo(t);
    }
    publish.advanceTo(1100);
    EXPECT_FALSE(requested.load());
    EXPECT_GT(publish.sink().videoFramesSent(), 10u);
    EXPECT_EQ(publish.sink().droppedVideoFrames(), 0u);
}

TEST(RtmpVideo, NoKeyframeWithinFiveSecondsStartsWithAudioOnly)
{
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("ffmpeg");
    VideoPublish publish;
    ASSERT_TRUE(publish.start("late-key")) << publish.sink().failureMessage().render();
    publish.setSequenceHeader();
    for (int64_t t = 0; t < 5000; t += 50) {
        publish.pushFrame(1, t);  // never a keyframe
        publish.advanceTo(t);
    }
    publish.advanceTo(4999);
    EXPECT_EQ(publish.sink().audioFramesSent(), 0u) << "audio waits for the first keyframe";
    publish.advanceTo(5000);
    EXPECT_EQ(publish.sink().audioFramesSent(), publish.audioFramesDue(5000));
    // A keyframe after the start no longer gets in.
    publish.pushFrame(0, 5100);
    publish.advanceTo(5200);
    EXPECT_EQ(publish.sink().videoFramesSent(), 0u);
    EXPECT_EQ(publish.sink().audioFramesSent(), publish.audioFramesDue(5200));

    const auto tags = publish.finish();
    EXPECT_EQ(streamsOf(publish.recording()), "codec_name=aac\n");
    EXPECT_EQ(qwtest::decodeErrors(publish.recording()), "");
    ASSERT_GT(tags.size(), 2u);
    EXPECT_EQ(tags[1].timestamp, 0u) << "the first audio frame starts the time line";
    for (const auto& tag : tags)
        EXPECT_NE(tag.type, 9);
}

TEST(RtmpVideo, LateVideoSkipsToTheNextKeyframe)
{
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("ffmpeg");
    VideoPublish publish;
    ASSERT_TRUE(publish.start("lag-key")) << publish.sink().failureMessage().render();
    publish.setSequenceHeader();
    // One second of normal video: clip frames 0..29 (keyframe at 0).
    for (size_t i = 0; i < 30; ++i) {
        const int64_t t = static_cast<int64_t>(i) * 1000 / 30;
        publish.pushFrame(i, t);
        publish.advanceTo(t);
    }
    // The video stalls; audio goes on but is held back 500 ms behind the audio clock.
    for (int64_t t = 1000; t <= 1800; t += 10)
        publish.advanceTo(t);
    const size_t audioSent = publish.sink().audioFramesSent();
    EXPECT_LE(audioSent, publish.audioFramesDue(1300));
    EXPECT_GE(audioSent, publish.audioFramesDue(1300) - 1);
    // Then frames arrive that are more than 700 ms behind, without a keyframe: all are dropped,
    // and so are the next frames up to a keyframe.
    for (size_t i = 30 + 1; i < 30 + 5; ++i)
        publish.pushFrame(i, 1000 + static_cast<int64_t>(i - 30) * 10);
    publish.advanceTo(1810);
    EXPECT_EQ(publish.sink().droppedVideoFrames(), 4u);
    publish.pushFrame(35, 1820);
    publish.advanceTo(1830);
    EXPECT_EQ(publish.sink().droppedVideoFrames(), 5u);
    const uint64_t videoBefore = publish.sink().videoFramesSent();
    for (size_t i = 60; i < 90; ++i) {
        const int64_t t = 1900 + static_cast<int64_t>(i - 60) * 1000 / 30;
        publish.pushFrame(i, t);
        publish.advanceTo(t);
    }
    publish.advanceTo(3500);
    EXPECT_GT(publish.sink().videoFramesSent(), videoBefore + 10);

    const auto tags = publish.finish();
    expectRisingTimestamps(tags);
    EXPECT_EQ(qwtest::decodeErrors(publish.recording()), "");
    // The video track jumps from about 1 s to 1.9 s, and goes on with a keyframe.
    std::vector<const qwtest::FlvTag*> pictures;
    for (const auto& tag : tags)
        if (tag.type == 9 && tag.body[1] == 0x01) pictures.push_back(&tag);
    const auto gap = std::adjacent_find(pictures.begin(), pictures.end(), [](const auto* a, const auto* b) {
        return b->timestamp - a->timestamp > 500;
    });
    ASSERT_NE(gap, pictures.end());
    EXPECT_LT((*gap)->timestamp, 1000u);
    EXPECT_GE(gap[1]->timestamp, 1850u);
    EXPECT_TRUE(isVideoKeyframe(*gap[1]));
}

// Streaming platforms judge a stream by its rate: a still, simple picture still fills the setting.
TEST(RtmpVideo, AStillPictureIsRecordedAtTheSetBitRate)
{
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("ffprobe");
    constexpr int64_t kSeconds = 20;
    constexpr unsigned kKbps = 1000;
    VideoPublish publish;
    ASSERT_TRUE(publish.start("rate-key", kSeconds + 1.0, kKbps)) << publish.sink().failureMessage().render();

    // A grey picture with one dark band: little for the encoder to spend bits on.
    Bytes picture(nv12Size(960, 540), 128);
    std::fill_n(picture.begin() + 960 * 200, 960 * 40, 40);
    H264Encoder encoder;
    ASSERT_TRUE(encoder.open(960, 540, kKbps, 30));
    for (int64_t i = 0; i < kSeconds * 30; ++i) {
        const int64_t t = i * 1000 / 30;
        H264Output output;
        ASSERT_TRUE(encoder.encode(picture.data(), i % 60 == 0, output)) << i;
        if (output.keyframe) publish.setSequenceHeader(output.sequenceHeader);
        publish.pushFrame(output.data, output.keyframe, t);
        publish.advanceTo(t);
    }
    publish.advanceTo(kSeconds * 1000);
    EXPECT_EQ(publish.sink().droppedVideoFrames(), 0u);
    publish.finish();

    // Bytes of the recorded pictures over the media time they cover.
    const auto [code, packets] =
        qwtest::runCommand({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "packet=pts_time,size", "-of", "csv=p=0", publish.recording()});
    ASSERT_EQ(code, 0) << packets;
    std::istringstream lines(packets);
    std::string line;
    double first = -1, last = 0;
    uint64_t bytes = 0;
    size_t count = 0;
    while (std::getline(lines, line)) {
        double pts = 0;
        uint64_t size = 0;
        if (std::sscanf(line.c_str(), "%lf,%" SCNu64, &pts, &size) != 2) continue;
        if (first < 0) first = pts;
        last = pts;
        bytes += size;
        ++count;
    }
    ASSERT_GT(count, static_cast<size_t>(kSeconds * 30 * 9 / 10));
    const double seconds = last - first + 1.0 / 30;
    const double kbps = static_cast<double>(bytes) * 8 / seconds / 1000;
    EXPECT_NEAR(kbps, kKbps, kKbps * 0.1) << bytes << " bytes in " << seconds << " s";
}

}  // namespace
}  // namespace kestrelux
