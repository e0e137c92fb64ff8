// The video picture of an RTMP server through the real main window and a real nginx-rtmp: the
// recording holds H.264 at 960 x 540 with AAC, and its title region follows the published title.
#include "tests/gui/windowfixture.h"

#include "engine/streamsession.h"
#include "engine/videorenderer.h"
#include "metadata/titletext.h"
#include "tests/support/imagecomparison.h"
#include "tests/support/nginxrtmp.h"
#include "tests/support/peerprocess.h"

#include <QLineEdit>

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

using qwtest::differingRegion;
using qwtest::meanDifference;

// The first and the last picture of the recording, cut to the region.
std::pair<QImage, QImage> firstAndLast(const std::string& recording, const QRect& region,
                                       const qwtest::TempDir& dir)
{
    const std::vector<QImage> frames = qwtest::decodeRegion(recording, region, dir);
    if (frames.empty()) return {};
    return {frames.front(), frames.back()};
}

// The region of the newest whole picture in the server's recording so far; null while it has none. The
// recording is still being written, so ffmpeg may stumble on its end: that is not a failure here.
QImage newestRecorded(const std::string& recording, const QRect& region, const qwtest::TempDir& dir)
{
    const std::string raw = dir.file("newest.rgb");
    const auto [code, output] = qwtest::runCommand(
        {"ffmpeg", "-nostdin", "-v", "quiet", "-y", "-i", recording, "-an", "-fps_mode", "passthrough", "-vf",
         "crop=" + std::to_string(region.width()) + ":" + std::to_string(region.height()) + ":" +
             std::to_string(region.x()) + ":" + std::to_string(region.y()),
         "-pix_fmt", "bgra", "-f", "rawvideo", raw});
    const std::string bytes = qwtest::readFile(raw);
    const size_t frameBytes = static_cast<size_t>(region.width()) * region.height() * 4;
    if (bytes.size() < frameBytes) return {};
    const size_t last = (bytes.size() / frameBytes - 1) * frameBytes;
    return QImage(reinterpret_cast<const uchar*>(bytes.data() + last), region.width(), region.height(),
                  region.width() * 4, QImage::Format_RGB32)
        .copy();
}

// ffprobe's stream fields by codec type.
std::map<std::string, std::map<std::string, std::string>> streams(const std::string& recording)
{
    std::map<std::string, std::map<std::string, std::string>> out;
    const auto [code, output] =
        qwtest::runCommand({"ffprobe", "-v", "error", "-of", "compact", "-show_entries",
                            "stream=codec_type,codec_name,width,height", recording});
    EXPECT_EQ(code, 0) << output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        for (std::string part; std::getline(parts, part, '|');) {
            const size_t equals = part.find('=');
            if (equals != std::string::npos) fields[part.substr(0, equals)] = part.substr(equals + 1);
        }
        out[fields["codec_type"]] = fields;
    }
    return out;
}

kestrelux::VideoPicture card(const std::string& title)
{
    kestrelux::VideoPicture picture;
    picture.metadata = kestrelux::metadata::splitArtistTitle(title);
    picture.stationTitle = QStringLiteral("Radio Quillon");
    return picture;
}

TEST(WindowVideo, TheRtmpRecordingHoldsTheVideoAndItsTitleFollowsThePublishedTitle)
{
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("ffmpeg");
    QW_REQUIRE_PROGRAM("ffprobe");
    qwtest::NginxRtmp nginx;
    ASSERT_TRUE(nginx.start()) << nginx.log();

    qwtest::WindowSetup setup;
    kestrelux::ServerProfile server;
    server.id = "v1";
    server.name = "Video";
    server.type = kestrelux::ServerType::Rtmp;
    server.url = "rtmp://127.0.0.1:" + std::to_string(nginx.port()) + "/live";
    server.format = "aac";
    server.sampleRate = 44100;
    server.stationName = "Radio Quillon";
    server.enabled = true;
    setup.config.servers = {server};
    // A logo path that names a FIFO: opening it on the window's thread would wait for ever.
    setup.config.video.logoPath = setup.dir.file("logo.png");
    ASSERT_EQ(::mkfifo(setup.config.video.logoPath.c_str(), 0600), 0);
    setup.secrets["Quillonwave/streamkey/v1"] = "night-owls";
    auto window = setup.open();
    QLineEdit* line = window->findChild<QLineEdit*>();
    const auto publish = [&](const QString& title) {
        line->setText(title);
        QTest::keyClick(line, Qt::Key_Return);
    };
    const auto connectedFor = [&](int64_t seconds) {
        return qwtest::processUntil([&] {
            const auto outputs = window->streamSession().outputStats();
            return !outputs.empty() && outputs.front().second.secondsConnected >= seconds;
        });
    };

    const QImage before = kestrelux::renderVideoPicture(card("The Night Owls - Morning Light"));
    const QImage after = kestrelux::renderVideoPicture(card("The Night Owls - Zebras Vanish at Dusk"));
    const QRect region = differingRegion(before, after);
    ASSERT_FALSE(region.isEmpty());
    const double apart = meanDifference(before.copy(region), after.copy(region));
    qwtest::TempDir dir;

    publish("The Night Owls - Morning Light");
    qwtest::connectButton(window.get())->click();
    ASSERT_TRUE(connectedFor(2)) << qwtest::logText(window.get()).toStdString() << nginx.log();
    publish("The Night Owls - Zebras Vanish at Dusk");
    // A starved video thread may take its time with the new picture: the stop waits until the server
    // has recorded it.
    const std::string recording = nginx.recording("night-owls");
    EXPECT_TRUE(qwtest::processUntil(
        [&] {
            const QImage newest = newestRecorded(recording, region, dir);
            return !newest.isNull() && meanDifference(newest, after.copy(region)) < apart / 4;
        },
        120000))
        << "the second title never reached the server";
    ASSERT_TRUE(connectedFor(4));
    qwtest::connectButton(window.get())->click();
    ASSERT_TRUE(nginx.stopGracefully()) << nginx.log();

    // A picture that cannot be loaded is reported once, however often the picture is drawn again.
    const QString logged = "Video: image not shown: " + QString::fromStdString(setup.config.video.logoPath) +
                           " (not a regular file)";
    EXPECT_EQ(qwtest::logText(window.get()).count(logged), 1) << qwtest::logText(window.get()).toStdString();

    auto tracks = streams(recording);
    EXPECT_EQ(tracks["video"]["codec_name"], "h264");
    EXPECT_EQ(tracks["video"]["width"], "960");
    EXPECT_EQ(tracks["video"]["height"], "540");
    EXPECT_EQ(tracks["audio"]["codec_name"], "aac");

    const auto [first, last] = firstAndLast(recording, region, dir);
    ASSERT_FALSE(first.isNull());
    EXPECT_LT(meanDifference(first, before.copy(region)), apart / 4) << "the first title at the start";
    EXPECT_LT(meanDifference(last, after.copy(region)), apart / 4) << "the second title at the end";
}

}  // namespace
