#include "engine/streamsession.h"
#include "engine/videorenderer.h"
#include "engine/videostreamer.h"
#include "output/istreamsink.h"
#include "output/serveraddress.h"

#include "tests/engine/guiapplicationenvironment.h"
#include "tests/support/imagecomparison.h"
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

VideoPicture nowPlaying(const std::string& title)
{
    VideoPicture picture;
    picture.stationTitle = QStringLiteral("Radio Quillon");
    picture.metadata = {"The Night Owls", title, "Long Evenings", "", "2024"};
    return picture;
}

// Qt spreads large fills over its global thread pool and waits for them on its own semaphore, which
// ThreadSanitizer cannot see through. Called on a thread of that pool, Qt draws alone.
QImage renderOnQtPool(const VideoPicture& picture)
{
    auto rendered = std::make_shared<std::promise<QImage>>();
    QThreadPool::globalInstance()->start(
        [picture, rendered] { rendered->set_value(renderVideoPicture(picture)); });
    return rendered->get_future().get();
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

// The main window's part: the session streams the demo input as AAC to nginx with the video picture,
// and the picture gets a new title half-way.
TEST(SessionVideo, AacAndTheNowPlayingPictureReachTheServerAndFollowTheTitle)
{
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("ffmpeg");
    QW_REQUIRE_PROGRAM("ffprobe");
    ::setenv("KESTRELUX_TEST_AUDIO", "demo", 1);
    qwtest::NginxRtmp nginx;
    ASSERT_TRUE(nginx.start()) << nginx.log();

    qwtest::StatusRecorder recorder;
    StreamSession session;
    ASSERT_TRUE(session.start(StreamSession::Config{}, [&](const std::string& id, StreamStatus s,
                                                           const Message& m) { recorder.add(id, s, m); }));

    StreamOutput::Config config;
    config.format = kFormatAac;
    config.encoder.bitrateKbps = 128;
    config.sampleRate = 44100;
    config.channels = 2;
    config.serverType = kServerRtmp;
    Message error;
    ASSERT_TRUE(parseServerAddress("rtmp://127.0.0.1:" + std::to_string(nginx.port()) + "/live",
                                   config.sink.address, error))
        << error.render();
    config.sink.streamKey = "night-owls";
    config.sink.withVideo = true;
    config.sink.videoBitrateKbps = kVideoKbps;
    config.sink.connectTimeoutMs = 5000;
    config.sink.sendTimeoutMs = 5000;
    session.setMetadata(nowPlaying("Morning Light").metadata);
    ASSERT_TRUE(session.startStream("rtmp", config));

    const std::shared_ptr<VideoFrame> mailbox = session.videoFrame("rtmp");
    ASSERT_TRUE(mailbox);
    EXPECT_FALSE(session.videoFrame("elsewhere"));
    const QImage before = renderOnQtPool(nowPlaying("Morning Light"));
    const QImage after = renderOnQtPool(nowPlaying("Zebras Vanish at Dusk"));
    auto streamer = std::make_unique<VideoStreamer>(mailbox, session.spectrumTap(), kVideoKbps, nullptr);
    streamer->setPicture(before, true);

    ASSERT_TRUE(recorder.waitForStatus("rtmp", StreamStatus::Streaming)) << nginx.log();
    // The run is measured in sound the input delivered, which a starved machine may fall behind on.
    // The recording begins with the first keyframe made after publishing, which a starved machine
    // makes late: it lies between these two counts.
    const uint64_t capturedAtPublishing = session.stats().captureFrames;
    const uint64_t madeAtPublishing = streamer->framesMade();
    ASSERT_TRUE(
        recorder.waitFor([&](const auto&) { return streamer->framesMade() >= madeAtPublishing + 2; }));
    const uint64_t capturedAtFirstPictures = session.stats().captureFrames;
    const uint64_t madeAtFirstPictures = streamer->framesMade();
    auto connectedFor = [&](int64_t seconds) {
        return recorder.waitFor([&](const auto&) {
            const auto stats = session.outputStats();
            return !stats.empty() && stats.front().second.secondsConnected >= seconds;
        });
    };
    // Seconds of connection and pictures made both: a starved machine may lag behind on either.
    constexpr uint64_t kPicturesPerTitle = 20;
    ASSERT_TRUE(connectedFor(2));
    ASSERT_TRUE(recorder.waitFor([&](const auto&) { return streamer->framesMade() >= kPicturesPerTitle; }));
    session.setMetadata(nowPlaying("Zebras Vanish at Dusk").metadata);
    const uint64_t madeBeforeChange = streamer->framesMade();
    streamer->setPicture(after, true);
    ASSERT_TRUE(connectedFor(4));
    ASSERT_TRUE(recorder.waitFor(
        [&](const auto&) { return streamer->framesMade() >= madeBeforeChange + kPicturesPerTitle; }));

    // and it ends between these two
    const uint64_t capturedBeforeStop = session.stats().captureFrames;
    const uint64_t madeDuringRun = streamer->framesMade() - madeAtFirstPictures;
    session.stopStream("rtmp");
    // its last audio and video reach the server before the stop ends, on the session's own thread
    ASSERT_TRUE(recorder.waitFor([&](const auto&) { return session.outputsStopping() == 0; }));
    const uint64_t capturedAfterStop = session.stats().captureFrames;
    streamer.reset();
    const double rate = session.pipelineFormat().sampleRate;
    const double shortestRun = static_cast<double>(capturedBeforeStop - capturedAtFirstPictures) / rate;
    const double longestRun = static_cast<double>(capturedAfterStop - capturedAtPublishing) / rate;
    // A machine too slow to encode the pictures at their pace makes fewer of them, and the sink drops
    // the ones that come too late for the sound, as it should: the video then cannot cover the run.
    const bool videoKeptPace = static_cast<double>(madeDuringRun) >= 0.9 * shortestRun * VideoStreamer::kFps;
    RecordProperty("pictures_per_second", std::to_string(static_cast<double>(madeDuringRun) / shortestRun));
    session.stop();
    for (const auto& r : recorder.reports()) {
        if (r.id == "rtmp") {
            EXPECT_NE(r.status, StreamStatus::Reconnecting) << r.text;
        }
    }
    ASSERT_TRUE(nginx.stopGracefully()) << nginx.log();

    // Both tracks, with their formats, for the whole run, and every packet decodes.
    const std::string recording = nginx.recording("night-owls");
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
        // at the start of the recording; a busy machine may stamp the first tag a little late
        EXPECT_LT(track->start, 0.5) << track->codec;
        // the sink holds the last half second of sound back for late video and drops it at the end, and
        // starts with the first keyframe the streamer makes once asked
        if (track != &video || videoKeptPace) {
            EXPECT_GT(track->end - track->start, shortestRun - 1.5)
                << track->codec << " of a run of at least " << shortestRun << " s";
        }
        EXPECT_LT(track->end - track->start, longestRun + 0.3)
            << track->codec << " of a run of at most " << longestRun << " s";
    }
    if (videoKeptPace) {
        EXPECT_LT(std::abs(video.end - audio.end), 0.5);
    }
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

}  // namespace
}  // namespace kestrelux
