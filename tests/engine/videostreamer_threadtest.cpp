#include "engine/spectrumtap.h"
#include "engine/videorenderer.h"
#include "engine/videostreamer.h"
#include "output/videoframe.h"

#include "tests/engine/guiapplicationenvironment.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <QPainter>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <thread>

namespace kestrelux {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kInterval = 33'333'333;
constexpr int64_t kStart = 1'000'000'000'000;

// Video time that moves only as far as the test allows: the streamer's thread blocks in its frame wait
// when it would pass the limit, and the test can wait until it is blocked there, i.e. until every frame
// up to the limit has been pushed.
class GatedClock final : public FramePacer::Clock {
public:
    int64_t nowNs() const override
    {
        const std::lock_guard lock(m_mutex);
        return m_now;
    }
    void sleepNs(int64_t durationNs) override { advanceBy(durationNs); }
    void yield() override { advanceBy(FramePacer::kSpinNs); }

    // Lets video time run up to the end of frame slot n (counted from the start).
    void allowFrames(int n)
    {
        const std::lock_guard lock(m_mutex);
        m_limit = kStart + n * kInterval;
        m_waiting = false;
        m_cv.notify_all();
    }
    bool awaitBlocked()
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, 60s, [&] { return m_waiting; });
    }
    void openGate()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }

private:
    void advanceBy(int64_t durationNs)
    {
        std::unique_lock lock(m_mutex);
        const int64_t target = m_now + durationNs;
        while (target > m_limit && !m_open) {
            m_waiting = true;
            m_cv.notify_all();
            m_cv.wait(lock);
        }
        m_waiting = false;
        m_now = target;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    int64_t m_now = kStart;
    int64_t m_limit = kStart;
    bool m_waiting = false;
    bool m_open = false;
};

// Bytes of the picture's slices in length-prefixed data, without the filler that keeps the rate.
size_t sliceBytes(const std::vector<uint8_t>& data)
{
    size_t bytes = 0;
    for (size_t at = 0; at + 4 < data.size();) {
        const size_t length = (size_t{data[at]} << 24) | (size_t{data[at + 1]} << 16) |
                              (size_t{data[at + 2]} << 8) | data[at + 3];
        if ((data[at + 4] & 0x1F) != 12) bytes += length;
        at += 4 + length;
    }
    return bytes;
}

QImage plainPicture(QColor colour, QSize size = QSize(960, 540))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class VideoStreamerTest : public ::testing::Test {
protected:
    void start(std::shared_ptr<SpectrumTap> tap = {}, unsigned kbps = 1500)
    {
        streamer = std::make_unique<VideoStreamer>(mailbox, std::move(tap), kbps, nullptr, clock);
    }
    void TearDown() override
    {
        clock.openGate();  // a thread held at the gate could not see the stop
        streamer.reset();
    }
    // Runs video time to the end of slot n and takes every frame pushed so far.
    std::vector<EncodedVideoFrame> runTo(int slot)
    {
        clock.allowFrames(slot);
        EXPECT_TRUE(clock.awaitBlocked());
        std::vector<EncodedVideoFrame> taken;
        const std::lock_guard lock(mailbox->mutex);
        taken.assign(std::make_move_iterator(mailbox->frames.begin()),
                     std::make_move_iterator(mailbox->frames.end()));
        mailbox->frames.clear();
        return taken;
    }
    static std::vector<int> keyframeIndices(const std::vector<EncodedVideoFrame>& frames)
    {
        std::vector<int> keys;
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].keyframe) keys.push_back(static_cast<int>(i));
        return keys;
    }

    GatedClock clock;
    std::shared_ptr<VideoFrame> mailbox = std::make_shared<VideoFrame>();
    std::unique_ptr<VideoStreamer> streamer;
};

TEST_F(VideoStreamerTest, SteadyFramesOnTheSlotGridWithKeyframesEveryTwoSeconds)
{
    start();
    // Before the first picture: nothing is encoded or pushed, and video time does not move. Two idle
    // passes: the thread has gone round its loop past the point where it encodes.
    ASSERT_TRUE(qwtest::waitUntil([&] { return streamer->idlePasses() >= 2; }, 60s));
    {
        const std::lock_guard lock(mailbox->mutex);
        EXPECT_TRUE(mailbox->frames.empty());
        EXPECT_TRUE(mailbox->sequenceHeader.empty());
    }
    EXPECT_EQ(clock.nowNs(), kStart);

    streamer->setPicture(plainPicture(QColor(30, 60, 90)), false);
    const std::vector<EncodedVideoFrame> frames = runTo(130);
    ASSERT_EQ(frames.size(), 130u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].timestamp, kStart + static_cast<int64_t>(i + 1) * kInterval) << i;
        if (!frames[i].keyframe) {
            EXPECT_LT(sliceBytes(frames[i].data), 500u) << "an unchanged picture repeats cheaply: " << i;
        }
    }
    // The first frame shows the new picture; then one every 2 s (61 slots of 33.3 ms).
    EXPECT_EQ(keyframeIndices(frames), (std::vector<int>{0, 61, 122}));
    const std::lock_guard lock(mailbox->mutex);
    ASSERT_GT(mailbox->sequenceHeader.size(), 11u);
    EXPECT_EQ(mailbox->sequenceHeader[0], 1);
    EXPECT_EQ(mailbox->sequenceHeader[1], 100) << "High profile";
    EXPECT_EQ(mailbox->width, 960);
    EXPECT_EQ(mailbox->height, 540);
}

TEST_F(VideoStreamerTest, NewPicturesAndSinkRequestsForceKeyframes)
{
    start();
    streamer->setPicture(plainPicture(Qt::darkGray), false);
    EXPECT_EQ(keyframeIndices(runTo(10)), std::vector<int>{0});

    // A change made while a frame slot is awaited: the sink's request is read after the wait, so that
    // very frame is a keyframe; the picture was taken before the wait, so it shows one frame later.
    struct Step {
        const char* what;
        std::function<void()> action;
        std::vector<int> keyframes;
    };
    const Step steps[] = {
        {"nothing", [] {}, {}},
        {"the sink asks", [&] { mailbox->keyframeRequested = true; }, {0}},
        {"a new picture", [&] { streamer->setPicture(plainPicture(Qt::darkBlue), false); }, {1}},
        {"the equalizer switched on", [&] { streamer->setPicture(plainPicture(Qt::darkBlue), true); }, {1}},
        {"nothing again", [] {}, {}},
    };
    int slot = 10;
    for (const Step& step : steps) {
        step.action();
        slot += 8;
        const std::vector<EncodedVideoFrame> frames = runTo(slot);
        ASSERT_EQ(frames.size(), 8u) << step.what;
        EXPECT_EQ(keyframeIndices(frames), step.keyframes) << step.what;
        EXPECT_FALSE(mailbox->keyframeRequested.load()) << step.what;
    }
}

// Decodes the first keyframe of the frames (with the mailbox's configuration record) to an image.
QImage decodeFirstKeyframe(const std::vector<uint8_t>& configuration,
                           const std::vector<EncodedVideoFrame>& frames)
{
    std::string stream;
    auto append = [&](const uint8_t* unit, size_t size) {
        stream.append("\0\0\0\1", 4);
        stream.append(reinterpret_cast<const char*>(unit), size);
    };
    const size_t spsLength = (configuration.at(6) << 8) | configuration.at(7);
    append(&configuration[8], spsLength);
    const size_t ppsLength = (configuration.at(9 + spsLength) << 8) | configuration.at(10 + spsLength);
    append(&configuration[11 + spsLength], ppsLength);
    for (const EncodedVideoFrame& frame : frames) {
        if (!frame.keyframe) continue;
        for (size_t at = 0; at + 4 <= frame.data.size();) {
            const size_t length = (size_t{frame.data[at]} << 24) | (frame.data[at + 1] << 16) |
                                  (frame.data[at + 2] << 8) | frame.data[at + 3];
            append(&frame.data[at + 4], length);
            at += 4 + length;
        }
        break;
    }
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("video.h264"), stream);
    const auto [code, text] =
        qwtest::runCommand({"ffmpeg", "-v", "error", "-f", "h264", "-i", dir.file("video.h264"), "-frames:v",
                            "1", dir.file("frame.png")});
    EXPECT_EQ(code, 0) << text;
    return QImage(QString::fromStdString(dir.file("frame.png"))).convertToFormat(QImage::Format_RGB32);
}

TEST_F(VideoStreamerTest, OtherSizesAreStretchedAndTheBarsDrawnFromTheTap)
{
    QW_REQUIRE_PROGRAM("ffmpeg");
    auto tap = std::make_shared<SpectrumTap>();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> block(2 * 2048);
    for (float& sample : block)
        sample = noise(random);
    tap->push(block.data(), 2048, 2, 48000);
    start(tap);

    // Square, top half red: stretched (not cropped, not boxed), red ends at row 270.
    QImage square = plainPicture(QColor(0, 0, 255), QSize(1000, 1000));
    QPainter(&square).fillRect(0, 0, 1000, 500, QColor(255, 0, 0));
    streamer->setPicture(square, true);
    const std::vector<EncodedVideoFrame> frames = runTo(3);
    ASSERT_FALSE(frames.empty());
    std::vector<uint8_t> configuration;
    {
        const std::lock_guard lock(mailbox->mutex);
        configuration = mailbox->sequenceHeader;
    }
    const QImage image = decodeFirstKeyframe(configuration, frames);
    ASSERT_EQ(image.size(), QSize(960, 540));
    auto isRed = [](QColor c) { return c.red() > 200 && c.blue() < 60; };
    auto isBlue = [](QColor c) { return c.blue() > 200 && c.red() < 60; };
    struct Point {
        int x, y;
        bool red;
    };
    for (const Point p : {Point{5, 5, true}, Point{955, 260, true}, Point{480, 262, true},
                          Point{480, 280, false}, Point{5, 420, false}, Point{930, 530, false}}) {
        const QColor c = image.pixelColor(p.x, p.y);
        EXPECT_TRUE(p.red ? isRed(c) : isBlue(c)) << p.x << "," << p.y << " " << c.name().toStdString();
    }
    // Every bar (at least 3 pixels high) stands on row 514 in the accent colours, over the blue picture.
    int barPixels = 0;
    for (int bar = 0; bar < 40; ++bar) {
        const QColor c = image.pixelColor(static_cast<int>(40 + bar * 22.125 + 8), 512);
        barPixels += c.green() > 120 ? 1 : 0;
    }
    EXPECT_EQ(barPixels, 40);
}

TEST(VideoStreamer, EncoderThatCannotStartReportsOnceAndMayBeDestroyedFromItsCallback)
{
    auto mailbox = std::make_shared<VideoFrame>();
    std::unique_ptr<VideoStreamer> streamer;
    std::promise<void> constructed;
    std::promise<std::string> reported;
    std::shared_future<void> ready = constructed.get_future().share();
    int calls = 0;
    // A bit rate of 0 cannot be encoded. The callback drops the streamer on the streamer's own thread.
    streamer = std::make_unique<VideoStreamer>(mailbox, nullptr, 0, [&](const QString& text) {
        ready.wait();
        ++calls;
        streamer.reset();
        reported.set_value(text.toStdString());
    });
    constructed.set_value();
    auto text = reported.get_future();
    ASSERT_EQ(text.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(text.get(), "Video: the H.264 encoder could not start; sending audio only.");
    // The thread ends on its own and lets go of the mailbox.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (mailbox.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(mailbox.use_count(), 1);
    EXPECT_EQ(calls, 1);
    const std::lock_guard lock(mailbox->mutex);
    EXPECT_TRUE(mailbox->frames.empty());
}

}  // namespace
}  // namespace kestrelux
