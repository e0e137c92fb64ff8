#include "engine/debuglog.h"
#include "engine/silentaudioinput.h"
#include "engine/streamsession.h"
#include "engine/videorenderer.h"
#include "engine/videostreamer.h"
#include "output/istreamsink.h"
#include "output/rtmpsink.h"
#include "output/serveraddress.h"

#include "tests/engine/guiapplicationenvironment.h"
#include "tests/support/imagecomparison.h"
#include "tests/support/lockstepclock.h"
#include "tests/support/nginxrtmp.h"
#include "tests/support/peerprocess.h"
#include "tests/support/statusrecorder.h"
#include "tests/support/tempdir.h"

#include <QImage>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace kestrelux {
namespace {

constexpr unsigned kVideoKbps = 1500;
constexpr int64_t kSecondNs = 1'000'000'000;

VideoPicture nowPlaying(const std::string& title)
{
    VideoPicture picture;
    picture.stationTitle = QStringLiteral("Radio Quillon");
    picture.metadata = {"The Night Owls", title, "Long Evenings", "", "2024"};
    return picture;
}

// Qt spreads large fills over its global thread pool and waits for them on its own semaphore, which
// ThreadSanitizer cannot see through. Called on a thread of that pool, Qt draws alone. The pool is then
// emptied: a thread that stayed would take the next task, or end after 30 s idle, under Qt's own
// locks, which it cannot see through either; a new thread gets its task when it starts.
QImage renderOnQtPool(const VideoPicture& picture)
{
    auto rendered = std::make_shared<std::promise<QImage>>();
    QThreadPool::globalInstance()->start(
        [picture, rendered] { rendered->set_value(renderVideoPicture(picture)); });
    QImage image = rendered->get_future().get();
    QThreadPool::globalInstance()->waitForDone();
    return image;
}

using qwtest::decodeRegion;
using qwtest::differingRegion;
using qwtest::meanDifference;

struct Track {
    std::string codec;
    std::map<std::string, std::string> fields;  // ffprobe's stream entries
    int packets = 0;
    double start = -1;
    double end = 0;  // of the last packet, with its duration
};

// What ffprobe sees in the recording, by codec type.
std::map<std::string, Track> probe(const std::string& recording)
{
    std::map<std::string, Track> tracks;
    const auto [code, output] = qwtest::runCommand(
        {"ffprobe", "-v", "error", "-of", "compact", "-show_entries",
         "stream=codec_type,codec_name,profile,width,height,sample_rate,channels:packet=codec_type,pts_time,"
         "duration_time",
         recording});
    EXPECT_EQ(code, 0) << output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string kind;
        std::getline(parts, kind, '|');
        for (std::string part; std::getline(parts, part, '|');) {
            const size_t equals = part.find('=');
            if (equals != std::string::npos) fields[part.substr(0, equals)] = part.substr(equals + 1);
        }
        Track& track = tracks[fields["codec_type"]];
        if (kind == "stream") {
            track.codec = fields["codec_name"];
            track.fields = fields;
        } else if (kind == "packet") {
            const double pts = std::atof(fields["pts_time"].c_str());
            const double duration = std::atof(fields["duration_time"].c_str());
            if (track.start < 0) track.start = pts;
            track.end = std::max(track.end, pts + duration);
            ++track.packets;
        }
    }
    return tracks;
}

// The main window's part: the session streams the demo input as AAC to nginx with the video picture.
// The capture input, the video streamer and the sink keep one lockstep clock, so that a starved
// machine cannot make the sound, the pictures or the sink's waits late against one another.
class SessionVideo : public ::testing::Test {
protected:
    ~SessionVideo() override
    {
        // threads that a failed assertion leaves to the destructors below must still end
        m_clock.letGo();
    }

    // nginx, the session on the lockstep clock, and the server "rtmp" with video, logged in while the
    // clock holds still: publishing comes before any sound or picture. Then the clock runs again. With
    // a picture, the streamer starts with the server, before it has logged in, as in the main window.
    void startStreaming(const QImage* picture = nullptr)
    {
        ASSERT_TRUE(m_nginx.start()) << m_nginx.log();
        StreamOutput::Options options;
        options.makeSink = [clock = m_clock.sinkClock()](int serverType) -> std::unique_ptr<IStreamSink> {
            if (serverType == kServerRtmp) return std::make_unique<RtmpSink>(clock);
            return createStreamSink(serverType);
        };
        m_session.setOutputOptions(std::move(options));
        StreamSession::Config sessionConfig;
        sessionConfig.makeInput = [this] {
            return std::make_unique<SilentAudioInput>(true, m_clock.inputClock());
        };
        ASSERT_TRUE(m_session.start(sessionConfig, [this](const std::string& id, StreamStatus s,
                                                          const Message& m) { m_recorder.add(id, s, m); }));

        StreamOutput::Config config;
        config.format = kFormatAac;
        config.encoder.bitrateKbps = 128;
        config.sampleRate = 44100;
        config.channels = 2;
        config.serverType = kServerRtmp;
        Message error;
        ASSERT_TRUE(parseServerAddress("rtmp://127.0.0.1:" + std::to_string(m_nginx.port()) + "/live",
                                       config.sink.address, error))
            << error.render();
        config.sink.streamKey = "night-owls";
        config.sink.withVideo = true;
        config.sink.videoBitrateKbps = kVideoKbps;
        config.sink.connectTimeoutMs = 5000;
        config.sink.sendTimeoutMs = 5000;
        m_clock.hold();
        ASSERT_TRUE(m_session.startStream("rtmp", config));
        m_mailbox = m_session.videoFrame("rtmp");
        ASSERT_TRUE(m_mailbox);
        EXPECT_FALSE(m_session.videoFrame("elsewhere"));
        if (picture) startPictures(*picture);
        ASSERT_TRUE(m_recorder.waitForStatus("rtmp", StreamStatus::Streaming)) << m_nginx.log();
        m_published = m_clock.nowNs();
        m_clock.release();
    }

    // The main window's video streamer for the server, on the clock.
    void startPictures(const QImage& picture)
    {
        m_clock.setThreads(2);
        m_streamer = std::make_unique<VideoStreamer>(m_mailbox, m_session.spectrumTap(), kVideoKbps, nullptr,
                                                     m_clock.pacerClock());
        m_streamer->setPicture(picture, true);
    }

    bool reach(int64_t clockNs)
    {
        return m_recorder.waitFor([&](const auto&) { return m_clock.nowNs() >= clockNs; });
    }

    // Stops the server with the clock held: the run ends here. Returns its length in seconds.
    double stopStreaming()
    {
        m_clock.hold();
        const double run = static_cast<double>(m_clock.nowNs() - m_published) / kSecondNs;
        m_session.stopStream("rtmp");
        // its last audio and video reach the server before the stop ends, on the session's own thread
        EXPECT_TRUE(m_recorder.waitFor([&](const auto&) { return m_session.outputsStopping() == 0; }));
        m_clock.letGo();
        m_streamer.reset();
        m_session.stop();
        for (const auto& r : m_recorder.reports()) {
            if (r.id == "rtmp") {
                EXPECT_NE(r.status, StreamStatus::Reconnecting) << r.text;
            }
        }
        EXPECT_TRUE(m_nginx.stopGracefully()) << m_nginx.log();
        return run;
    }

    qwtest::LockstepClock m_clock{1};  // the capture input; a streamer joins it
    qwtest::NginxRtmp m_nginx;
    qwtest::StatusRecorder m_recorder;
    StreamSession m_session;
    std::shared_ptr<VideoFrame> m_mailbox;
    std::unique_ptr<VideoStreamer> m_streamer;
    int64_t m_published = 0;
};

// The picture gets a new title half-way.
TEST_F(SessionVideo, AacAndTheNowPlayingPictureReachTheServerAndFollowTheTitle)
{
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("ffmpeg");
    QW_REQUIRE_PROGRAM("ffprobe");
    const QImage before = renderOnQtPool(nowPlaying("Morning Light"));
    const QImage after = renderOnQtPool(nowPlaying("Zebras Vanish at Dusk"));
    m_session.setMetadata(nowPlaying("Morning Light").metadata);
    ASSERT_NO_FATAL_FAILURE(startStreaming(&before));
    // Each picture costs a sanitized build much time on a loaded machine, and the clock waits for it.
    ASSERT_TRUE(reach(m_published + 3 * kSecondNs / 2));
    m_session.setMetadata(nowPlaying("Zebras Vanish at Dusk").metadata);
    m_streamer->setPicture(after, true);
    ASSERT_TRUE(reach(m_published + 3 * kSecondNs));
    const double run = stopStreaming();

    // Both tracks, with their formats, for the whole run, and every packet decodes.
    const std::string recording = m_nginx.recording("night-owls");
    auto tracks = probe(recording);
    Track& video = tracks["video"];
    Track& audio = tracks["audio"];
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.fields["profile"], "High");
    EXPECT_EQ(video.fields["width"], "960");
    EXPECT_EQ(video.fields["height"], "540");
    EXPECT_EQ(audio.codec, "aac");
    EXPECT_EQ(audio.fields["sample_rate"], "44100");
    EXPECT_EQ(audio.fields["channels"], "2");
    for (const Track* track : {&video, &audio}) {
        // the stream starts with the keyframe the streamer makes once asked, one picture after publishing
        EXPECT_LT(track->start, 0.5) << track->codec;
        // the sink holds the last half second of sound back for late video and drops it at the end
        EXPECT_GT(track->end - track->start, run - 1.5) << track->codec << " of a run of " << run << " s";
        EXPECT_LT(track->end - track->start, run + 0.3) << track->codec << " of a run of " << run << " s";
    }
    EXPECT_LT(std::abs(video.end - audio.end), 0.5);
    // In the recording's own millisecond time base: the video's timestamps follow the audio's clock and
    // are not a fixed 30 fps grid, which ffmpeg would otherwise assume and find frames colliding in.
    const auto [decodeCode, decodeErrors] = qwtest::runCommand(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", recording, "-enc_time_base", "-1", "-f", "null", "-"});
    EXPECT_EQ(decodeCode, 0);
    EXPECT_EQ(decodeErrors, "");

    // The title is where the two pictures differ: in the card's text column, above the level display.
    const QRect region = differingRegion(before, after);
    ASSERT_FALSE(region.isEmpty());
    EXPECT_GE(region.left(), 360);
    EXPECT_LT(region.bottom(), equalizerTop());
    const QImage titleBefore = before.copy(region);
    const QImage titleAfter = after.copy(region);
    const double titlesApart = meanDifference(titleBefore, titleAfter);

    // Every recorded picture shows one of the two titles there: a run of the first, then the second.
    qwtest::TempDir dir;
    const std::vector<QImage> frames = decodeRegion(recording, region, dir);
    EXPECT_EQ(static_cast<int>(frames.size()), video.packets);
    std::vector<int> shown;
    for (size_t i = 0; i < frames.size(); ++i) {
        const double toBefore = meanDifference(frames[i], titleBefore);
        const double toAfter = meanDifference(frames[i], titleAfter);
        const double nearest = std::min(toBefore, toAfter);
        EXPECT_LT(nearest, titlesApart / 4) << "picture " << i << ": " << toBefore << " / " << toAfter;
        shown.push_back(toBefore < toAfter ? 0 : 1);
    }
    ASSERT_FALSE(shown.empty());
    const auto change = std::find(shown.begin(), shown.end(), 1);
    EXPECT_GE(change - shown.begin(), 3) << "pictures with the first title";
    EXPECT_GE(shown.end() - change, 3) << "pictures with the second title";
    EXPECT_EQ(std::count(change, shown.end(), 0), 0) << "the title changes once";
    // Within one title the region stays alike from picture to picture; across the change it does not.
    for (size_t i = 1; i < frames.size(); ++i) {
        const double step = meanDifference(frames[i], frames[i - 1]);
        if (shown[i] == shown[i - 1]) {
            EXPECT_LT(step, titlesApart / 8) << "picture " << i;
        } else {
            EXPECT_GT(step, titlesApart / 2) << "picture " << i;
        }
    }

    // The level display follows the session's sound: bars stand above their resting height and move.
    const std::vector<QImage> bands =
        decodeRegion(recording, QRect(0, 434, 960, 106), dir, std::max(1, video.packets / 10));
    ASSERT_GE(bands.size(), 4u);
    int raised = 0;
    int moved = 0;
    for (size_t i = 1; i < bands.size(); ++i) {
        // a bar of the accent colours above row 500, where a silent bar never reaches
        bool barUp = false;
        for (int y = 446 - 434; y < 500 - 434 && !barUp; ++y)
            for (int x = 40; x < 920 && !barUp; ++x) {
                const QColor c = bands[i].pixelColor(x, y);
                barUp = c.green() > 120 && c.green() > c.red() + 50;
            }
        raised += barUp ? 1 : 0;
        moved += meanDifference(bands[i], bands[i - 1]) > 0.5 ? 1 : 0;
    }
    EXPECT_GE(raised, static_cast<int>(bands.size()) / 2);
    EXPECT_GE(moved, static_cast<int>(bands.size()) / 2);
}

// Without a video keyframe within 5 s of publishing the sink starts with the sound alone, says so in
// the debug log, and stays with it when pictures come later.
TEST_F(SessionVideo, WithoutAKeyframeWithinFiveSecondsTheStreamGoesOnWithAudioOnly)
{
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("ffprobe");
    struct DebugLogHere {
        DebugLogHere()
        {
            DebugLog::setPathForTests(path);
            DebugLog::setEnabled(true);
        }
        ~DebugLogHere()
        {
            DebugLog::setEnabled(false);
            DebugLog::setPathForTests(DebugLog::defaultPath());
        }
        qwtest::TempDir folder;
        const std::string path = folder.file("debug.log");
    } debugLog;
    const std::string& logPath = debugLog.path;
    const QImage picture = renderOnQtPool(nowPlaying("Morning Light"));
    const std::string line = "No video keyframe within 5 s; starting with audio only.";
    auto timesLogged = [&] {
        const std::string log = qwtest::readFile(logPath);
        int count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    };

    ASSERT_NO_FATAL_FAILURE(startStreaming());
    ASSERT_TRUE(m_recorder.waitFor([&](const auto&) { return timesLogged() > 0; }));
    EXPECT_GE(m_clock.nowNs() - m_published, 5 * kSecondNs);
    startPictures(picture);
    const int64_t picturesStarted = m_clock.nowNs();
    ASSERT_TRUE(reach(picturesStarted + kSecondNs));
    EXPECT_GT(m_streamer->framesMade(), 0u);
    const double run = stopStreaming();
    EXPECT_EQ(timesLogged(), 1);

    // The sound from publishing on, which waited for the keyframe, and no video at all.
    auto tracks = probe(m_nginx.recording("night-owls"));
    EXPECT_EQ(tracks.count("video"), 0u);
    const Track& audio = tracks["audio"];
    EXPECT_EQ(audio.codec, "aac");
    EXPECT_LT(audio.start, 0.5);
    // The pump is no thread of the clock: on a loaded machine it may leave up to the input's buffer
    // of 4 s unsent at the stop. Without the sound of the wait only about 1 s would be there.
    EXPECT_GT(audio.end - audio.start, run - 4.0) << "of a run of " << run << " s";
    EXPECT_LT(audio.end - audio.start, run + 0.3) << "of a run of " << run << " s";
}

}  // namespace
}  // namespace kestrelux
