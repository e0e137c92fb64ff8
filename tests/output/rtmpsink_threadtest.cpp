/*
 * Checks that the sink accepts video from a second thread while the calling thread sends audio and
 * ticks it. A local nginx RTMP server receives the stream. The producer thread waits until the
 * sink asks for a keyframe, then sets the sequence header under the mailbox mutex and pushes every
 * clip frame. The main thread meanwhile feeds AAC in slices and calls tick on each pass, so the
 * mailbox is emptied while it is still being filled.
 */
#include "output/rtmpsink.h"
#include "output/serveraddress.h"
#include "output/videoframe.h"
#include "tests/support/flvfile.h"
#include "tests/support/nginxrtmp.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace kestrelux {
namespace {

// Stamps frames with the monotonic steady clock in nanoseconds.
int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The video streamer's thread fills the mailbox while the sender thread sends audio and pumps.
TEST(RtmpSinkThreads, VideoMailboxFilledFromAnotherThread)
{
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("ffmpeg");
    qwtest::TempDir dir;
    const std::vector<uint8_t> aac = qwtest::makeAdtsAac(dir.path(), 1.0, 44100, 2);
    const qwtest::H264Clip clip = qwtest::makeH264Clip(dir.path(), 1.0, 10);
    ASSERT_FALSE(aac.empty());
    ASSERT_FALSE(clip.frames.empty());
    qwtest::NginxRtmp nginx;
    ASSERT_TRUE(nginx.start()) << nginx.log();

    RtmpSink sink;
    SinkConfig config;
    Message error;
    ASSERT_TRUE(parseServerAddress("rtmp://127.0.0.1:" + std::to_string(nginx.port()) + "/live",
                                   config.address, error));
    config.streamKey = "thread-key";
    config.withVideo = true;
    ASSERT_TRUE(sink.connect(config)) << sink.failureMessage().render();

    const std::shared_ptr<VideoFrame> mailbox = sink.videoFrame();
    std::atomic<bool> produced{false};
    std::thread producer([&] {
        // Spins until the sink raises the request. exchange(false) takes the request in the same
        // step that reads it.
        while (!mailbox->keyframeRequested.exchange(false)) {
        }
        {
            // The sequence header is a plain field that the sender side reads, so it is written
            // only under the mailbox mutex.
            const std::lock_guard lock(mailbox->mutex);
            mailbox->sequenceHeader = clip.decoderConfiguration;
        }
        for (const auto& frame : clip.frames)
            mailbox->push({frame.data, frame.keyframe, steadyNow()});
        produced = true;
    });
    size_t at = 0;
    // The loop keeps ticking after the audio is used up, until the producer is done, so the sink
    // goes on pumping frames still being pushed.
    while (!produced || at < aac.size()) {
        // Slices of at most 512 bytes. Once at reaches the end n is 0, and the pass only ticks.
        const size_t n = std::min<size_t>(512, aac.size() - at);
        if (n > 0) {
            const size_t taken = sink.send(reinterpret_cast<const char*>(aac.data() + at), n);
            EXPECT_EQ(taken, n) << sink.failureMessage().render();
            at += n;
        }
        sink.tick();
    }
    producer.join();
    sink.tick();
    EXPECT_EQ(sink.state(), SinkState::Connected);
    // With real threads a frame may be sent or dropped depending on timing, so the test counts
    // both together.
    EXPECT_GT(sink.videoFramesSent() + sink.droppedVideoFrames(), 0u);
    sink.disconnect();
    EXPECT_TRUE(nginx.stopGracefully());
}

}  // namespace
}  // namespace kestrelux
