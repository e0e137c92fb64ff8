// The video picture of an RTMP server (a real nginx-rtmp) whose cover or logo lies on a slow disk: the
// window goes on handling its events while the picture loads, and the picture is read on another thread.
#include "tests/gui/slowdisk/slowdisk.h"
#include "tests/gui/windowfixture.h"

#include "engine/streamsession.h"
#include "tests/support/nginxrtmp.h"
#include "tests/support/peerprocess.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kReadDelay = 150ms;
constexpr int kTickMs = 20;
// Enough reads to know who reads the picture: a read on the window's thread waits for ever on the first.
constexpr int kReadsSeen = 3;

// Tells the slow disk each turn of the window's thread: a read ends only after one, so a window that
// reads the picture itself holds the read up.
class TurnProbe {
public:
    TurnProbe()
    {
        m_timer.setInterval(kTickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { qwtest::progress(++m_turns); });
        m_timer.start();
    }

private:
    QTimer m_timer;
    unsigned long long m_turns = 0;
};

// Noise does not compress: the picture takes several reads.
void writeNoise(const std::string& path)
{
    QImage noise(300, 300, QImage::Format_RGB32);
    uint32_t seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    ASSERT_TRUE(noise.save(QString::fromStdString(path)));
}

TEST(VideoPictureOnASlowDisk, TheWindowGoesOnWhileTheCoverOrTheLogoLoads)
{
    QW_REQUIRE_NGINX_RTMP();
    enum class Picture { Cover, Logo };
    struct Case {
        const char* name;
        Picture picture;
    };
    for (const Case c : {Case{"the title's cover", Picture::Cover}, Case{"the logo", Picture::Logo}}) {
        SCOPED_TRACE(c.name);
        qwtest::NginxRtmp nginx;
        ASSERT_TRUE(nginx.start()) << nginx.log();
        qwtest::TempDir slow;
        const std::string picture = slow.file("picture.png");
        writeNoise(picture);

        qwtest::WindowSetup setup;
        kestrelux::ServerProfile server;
        server.id = "v1";
        server.name = "Video";
        server.type = kestrelux::ServerType::Rtmp;
        server.url = "rtmp://127.0.0.1:" + std::to_string(nginx.port()) + "/live";
        server.format = "aac";
        server.sampleRate = 44100;
        server.enabled = true;
        setup.config.servers = {server};
        setup.secrets["Quillonwave/streamkey/v1"] = "slow-disk";
        const std::string nowPlaying = setup.dir.file("nowplaying.txt");
        setup.config.metadata.source = "file";
        setup.config.metadata.filePath = nowPlaying;
        setup.config.metadata.filePattern.clear();
        setup.config.metadata.settleMs = 0;
        if (c.picture == Picture::Logo) setup.config.video.logoPath = picture;
        auto window = setup.open();

        TurnProbe probe;
        qwtest::slowDownReads(slow.path(), kReadDelay);
        qwtest::connectButton(window.get())->click();
        ASSERT_TRUE(window->streamSession().isStreaming()) << qwtest::logText(window.get()).toStdString();
        if (c.picture == Picture::Cover) {
            qwtest::writeFile(nowPlaying, "ARTIST=Slow Band\nTITLE=Far Away\nCOVER=" + picture + "\n");
            window->pollTitleSource();
        }
        EXPECT_TRUE(qwtest::processUntil([] { return qwtest::slowReads() >= kReadsSeen; }, 120000))
            << qwtest::logText(window.get()).toStdString();
        if (c.picture == Picture::Cover) {
            EXPECT_TRUE(qwtest::processUntil(
                [&] { return qwtest::logHas(window.get(), "Cover: " + QString::fromStdString(picture)); },
                120000))
                << qwtest::logText(window.get()).toStdString();
        }
        EXPECT_EQ(qwtest::readsWithoutProgress(), 0) << "the window's thread read the picture";
        qwtest::slowDownReads({}, 0ms);
        qwtest::connectButton(window.get())->click();
    }
}

}  // namespace
