// The main window recording to a disk that takes 2 s for every write while it streams to a real
// icecast2: the streams, their listeners and the window go on as if the disk were fast, and the
// recording says what it lost.
#include "tests/gui/slowdisk/slowdisk.h"
#include "tests/gui/windowfixture.h"

#include "engine/streamsession.h"
#include "tests/support/audiocheck.h"
#include "tests/support/icecastserver.h"
#include "tests/support/peerprocess.h"

#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr auto kWriteDelay = 2000ms;
constexpr int kTickMs = 50;

// Tells the slow disk, from the window's thread, each turn in which the stream has moved on: a write
// ends only after one, so a window or a stream that waits for the disk holds the write up.
class ProgressProbe {
public:
    explicit ProgressProbe(kestrelux::gui::MainWindow& window)
    {
        m_timer.setInterval(kTickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &window] {
            const uint64_t sent = window.streamSession().stats().bytesSent;
            if (sent <= m_sent) return;
            m_sent = sent;
            qwtest::progress(++m_turns);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    uint64_t m_sent = 0;
    unsigned long long m_turns = 0;
};

TEST(RecordingToASlowDisk, StreamsAndWindowGoOnAndTheRecordingSaysWhatItLost)
{
    QW_REQUIRE_PROGRAM("icecast2");
    QW_REQUIRE_PROGRAM("ffmpeg");
    qwtest::IcecastServer icecast;
    std::string error;
    ASSERT_TRUE(icecast.start({}, error)) << error;

    qwtest::TempDir folder;
    qwtest::slowDown(folder.path(), kWriteDelay);
    qwtest::WindowSetup setup;
    setup.config.servers = {setup.icecastServer("s1", icecast.port(), "/live.mp3")};
    setup.secrets["Quillonwave/server/s1"] = icecast.options().sourcePassword;
    setup.config.recording.directory = folder.path();
    setup.config.recording.bitrateKbps = 320;  // 40 kB/s: more than the slow disk takes in
    auto window = setup.open();
    window->show();  // its level meters run only while it is shown
    QPushButton* connect = qwtest::connectButton(window.get());
    QPushButton* record = qwtest::recordButton(window.get());

    connect->click();
    ASSERT_TRUE(qwtest::processUntil([&] { return icecast.mountIsLive("/live.mp3"); }))
        << qwtest::logText(window.get()).toStdString();

    ProgressProbe probe(*window);
    record->click();
    ASSERT_TRUE(record->isChecked()) << qwtest::logText(window.get()).toStdString();
    // A few writes in, the recording has more sound waiting than the disk can take.
    ASSERT_TRUE(qwtest::processUntil([] { return qwtest::slowWrites() >= 4; }, 120000));

    // A listener that gets nothing for 20 s gives up: the stream must not stop (that it never waits for
    // the disk, the writes tell).
    qwtest::TempDir work;
    qwtest::PeerProcess listener;
    const std::string url = "http://127.0.0.1:" + std::to_string(icecast.port()) + "/live.mp3";
    ASSERT_TRUE(listener.start({"ffmpeg", "-nostdin", "-hide_banner", "-rw_timeout", "20000000", "-i", url,
                                "-t", "8", "-f", "null", "-"},
                               {}, work.file("listener.log")));
    ASSERT_TRUE(qwtest::processUntil([&] { return !listener.running(); }, 120000));
    const std::string listenerLog = qwtest::readFile(work.file("listener.log"));
    EXPECT_EQ(listener.wait(1s), 0) << listenerLog;
    EXPECT_EQ(listenerLog.find("rror"), std::string::npos) << listenerLog;

    EXPECT_EQ(window->streamSession().stats().bytesDropped, 0u) << "the stream lost nothing";
    EXPECT_EQ(qwtest::writesWithoutProgress(), 0) << "the window or the stream waited for the disk";

    record->click();
    EXPECT_FALSE(record->isChecked());
    EXPECT_TRUE(window->streamSession().isRunning()) << "the stream goes on";

    ASSERT_TRUE(qwtest::processUntil(
        [&] { return qwtest::logHas(window.get(), "The recording fell behind the disk: "); }, 120000))
        << qwtest::logText(window.get()).toStdString();
    // Everything that was queued still goes into a properly closed file.
    ASSERT_TRUE(
        qwtest::processUntil([&] { return qwtest::logHas(window.get(), "Recording saved: "); }, 120000))
        << qwtest::logText(window.get()).toStdString();
    EXPECT_EQ(qwtest::writesWithoutProgress(), 0) << "switching Record off waited for the disk";
    const QStringList files = QDir(QString::fromStdString(folder.path())).entryList({"*.mp3"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(qwtest::decodeErrors(folder.file(files.front().toStdString())), "");

    qwtest::saveScreenshot(*window, "mainwindow-recording-fell-behind.png");
    connect->click();
}

}  // namespace
