// The main window against a real icecast2: Connect, failures, Record, the schedule and closing while
// on air. The demo input stands in for the sound card.
#include "tests/gui/windowfixture.h"

#include "engine/streamsession.h"
#include "tests/support/audiocheck.h"
#include "tests/support/icecastsuite.h"
#include "tests/support/peerprocess.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Requires icecast2 and a started server; each test builds its own server list through server().
class WindowStreaming : public qwtest::IcecastSuite {
protected:
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("icecast2");
        ASSERT_TRUE(s_icecast) << s_startError;
    }

    // A server on the fixture's icecast2 whose password is stored (or a wrong one).
    kestrelux::ServerProfile server(const std::string& id, const std::string& mount,
                                    bool rightPassword = true)
    {
        // The profile points at the suite server's port and the given mount. The secret is keyed
        // by the server's id, so each server can get the right or a wrong password.
        auto profile = m_setup.icecastServer(id, s_icecast->port(), mount);
        m_setup.secrets["Quillonwave/server/" + id] =
            rightPassword ? s_icecast->options().sourcePassword : "wrong";
        return profile;
    }

    static QString statusText(QMainWindow* window)
    {
        // Reads the first QLabel child of the status bar.
        return window->statusBar()->findChildren<QLabel*>().value(0)->text();
    }

    // Answers the next question box with the given button and remembers its text.
    void answerNextQuestion(const QString& button)
    {
        // close() blocks inside the modal box, so the answer comes from a 10 ms timer running in
        // that box's event loop. Ticks that find no QMessageBox try again. Once one is found, the
        // tick records "title|text" and whether the box has a parent, clicks the button whose text
        // matches, and deletes the timer.
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            m_question = box->windowTitle() + "|" + box->text();
            m_questionHadParent = box->parentWidget() != nullptr;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button) b->click();
            timer->deleteLater();
        });
        timer->start();
    }

    qwtest::WindowSetup m_setup;
    QString m_question;
    bool m_questionHadParent = false;
};

TEST_F(WindowStreaming, ConnectStreamsToEveryTickedServerAndTheDisplayFollows)
{
    QW_REQUIRE_PROGRAM("ffmpeg");
    // Three servers: an MP3 on /one.mp3, a Vorbis one on /two.ogg, and a disabled one on
    // /three.mp3 that Connect must leave alone.
    auto vorbis = server("v1", "/two.ogg");
    vorbis.format = "vorbis";
    auto unticked = server("u1", "/three.mp3");
    unticked.enabled = false;
    m_setup.config.servers = {server("m1", "/one.mp3"), vorbis, unticked};
    auto window = m_setup.open();
    QPushButton* connect = qwtest::connectButton(window.get());

    connect->click();
    ASSERT_TRUE(connect->isChecked());
    QTreeWidget* list = qwtest::serverList(window.get());
    // the list shows the servers' states on its own refresh, which a loaded machine may run late
    ASSERT_TRUE(qwtest::processUntil([&] {
        return s_icecast->mountIsLive("/one.mp3") && s_icecast->mountIsLive("/two.ogg") &&
               statusText(window.get()).startsWith("Streaming to 2 of 2 servers") &&  // then the AGC reading
               list->topLevelItem(0)->text(1) == "Streaming" && list->topLevelItem(1)->text(1) == "Streaming";
    })) << qwtest::logText(window.get()).toStdString();
    EXPECT_FALSE(s_icecast->mountIsLive("/three.mp3"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Streaming");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "Streaming");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "Not connected");

    // The caption counts the connected time once a second.
    const QRegularExpression caption(QString::fromUtf8("^Connected 2/2 \u00b7 0:0[1-9]$"));
    ASSERT_TRUE(qwtest::processUntil([&] { return caption.match(connect->text()).hasMatch(); }))
        << connect->text().toStdString();
    EXPECT_EQ(connect->property("state").toString(), "on");

    const std::string url = "http://127.0.0.1:" + std::to_string(s_icecast->port());
    // ffmpeg decodes one second from each live mount. It must exit with 0 and print no "rror while
    // decoding", which matches both "Error" and "error".
    for (const char* mount : {"/one.mp3", "/two.ogg"}) {
        const auto [code, log] = qwtest::runCommand(
            {"ffmpeg", "-nostdin", "-hide_banner", "-t", "1", "-i", url + mount, "-f", "null", "-"}, 60s);
        EXPECT_EQ(code, 0) << log;
        EXPECT_EQ(log.find("rror while decoding"), std::string::npos) << log;
    }

    // Unticked or switched off, a server's row says so at once, before its stop has finished.
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(list->topLevelItem(1)->text(1), "Not connected");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Streaming");
    connect->click();
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Not connected");
    EXPECT_FALSE(window->streamSession().isRunning()) << "capture stops with the last stream";
    EXPECT_EQ(connect->text(), "Connect");
    EXPECT_EQ(connect->property("state").toString(), "");
    // The mounts go off the server later, so they are polled.
    ASSERT_TRUE(qwtest::processUntil([&] {
        return !s_icecast->mountIsLive("/one.mp3") && !s_icecast->mountIsLive("/two.ogg") &&
               list->topLevelItem(0)->text(1) == "Not connected";
    }));
    EXPECT_EQ(statusText(window.get()), "Not connected");
}

TEST_F(WindowStreaming, ARejectedPasswordFailsTheServerAndConnectSwitchesItselfOff)
{
    // A stored wrong password makes the server reject the source.
    auto profile = server("w1", "/wrong.mp3", false);
    profile.name = "Radio %2 FM";  // shown as written, not filled like a placeholder
    m_setup.config.servers = {profile};
    auto window = m_setup.open();
    QPushButton* connect = qwtest::connectButton(window.get());

    connect->click();
    QTreeWidget* list = qwtest::serverList(window.get());
    // A queued report of an earlier state may already find the output failed and switch Connect off
    // before the Failed report itself arrives.
    ASSERT_TRUE(qwtest::processUntil([&] {
        return !connect->isChecked() && list->topLevelItem(0)->text(1).startsWith("Failed");
    })) << qwtest::logText(window.get()).toStdString();
    EXPECT_TRUE(list->topLevelItem(0)->text(1).startsWith("Failed: "))
        << list->topLevelItem(0)->text(1).toStdString();
    // The tooltip is the row text without its 8-character "Failed: " prefix.
    EXPECT_EQ(list->topLevelItem(0)->toolTip(1), list->topLevelItem(0)->text(1).mid(8));
    // Log lines carry the server name in brackets, with "%2" kept literally.
    EXPECT_TRUE(qwtest::logHas(window.get(), "[Radio %2 FM] "))
        << qwtest::logText(window.get()).toStdString();
    EXPECT_FALSE(window->streamSession().isRunning());
    EXPECT_EQ(connect->text(), "Connect");

    // The row keeps its failure when the output reports Stopped afterwards.
    window->handleSessionStatus("w1", kestrelux::StreamStatus::Stopped, {});
    EXPECT_TRUE(list->topLevelItem(0)->text(1).startsWith("Failed: "));
}

TEST_F(WindowStreaming, RecordWritesAFileThatTheDecodersAccept)
{
    QW_REQUIRE_PROGRAM("flac");
    qwtest::TempDir folder;
    m_setup.config.recording.directory = folder.path();
    m_setup.config.recording.format = "flac";
    auto window = m_setup.open();
    QPushButton* record = qwtest::recordButton(window.get());

    record->click();
    ASSERT_TRUE(record->isChecked()) << qwtest::logText(window.get()).toStdString();
    EXPECT_TRUE(
        qwtest::logHas(window.get(), "Recording started in " + QString::fromStdString(folder.path())));
    ASSERT_TRUE(
        qwtest::processUntil([&] { return window->streamSession().stats().recordedBytes > 100'000; }));
    ASSERT_TRUE(qwtest::processUntil(
        [&] { return record->text().startsWith(QString::fromUtf8("Recording \u00b7 0:0")); }));
    EXPECT_EQ(record->property("state").toString(), "rec");

    // With no stream running, stopping Record stops the session. The file is finished afterwards
    // on the recording's thread, so the test waits for the saved message before checking the file.
    record->click();
    EXPECT_FALSE(window->streamSession().isRunning());
    EXPECT_EQ(record->text(), "Record");
    // the recording's own thread finishes the file and then says so
    ASSERT_TRUE(qwtest::processUntil([&] { return qwtest::logHas(window.get(), "Recording saved"); }))
        << qwtest::logText(window.get()).toStdString();
    const QStringList files = QDir(QString::fromStdString(folder.path())).entryList({"*.flac"}, QDir::Files);
    // Exactly one .flac is written. flac -t must verify it, and the probe must report the flac
    // codec.
    ASSERT_EQ(files.size(), 1);
    const std::string path = folder.file(files.front().toStdString());
    const auto [code, log] = qwtest::runCommand({"flac", "-t", "-s", path});
    EXPECT_EQ(code, 0) << log;
    EXPECT_EQ(qwtest::probeAudio(path)["codec_name"], "flac");
}

TEST_F(WindowStreaming, TheScheduleStartsAndEndsARecordingOnItsClock)
{
    qwtest::TempDir folder;
    m_setup.config.recording.directory = folder.path();
    kestrelux::ScheduleBlock block;
    block.name = "Morning show";
    block.days = 1;  // Monday
    // The block starts at minute 600, 10:00, and runs 60 minutes to 11:00. The window opens 5 s
    // into it.
    block.startMinute = 10 * 60;
    block.durationMinutes = 60;
    m_setup.config.schedule = {block};
    m_setup.now = QDateTime(QDate(2026, 12, 7), QTime(10, 0, 5));
    auto window = m_setup.open();
    QPushButton* record = qwtest::recordButton(window.get());

    // The first check runs right after start-up, inside the block.
    ASSERT_TRUE(qwtest::processUntil([&] { return record->isChecked(); }));
    EXPECT_TRUE(qwtest::logHas(window.get(), "Schedule: Morning show starts recording."));
    EXPECT_TRUE(window->streamSession().isRecording());

    // Ten seconds before the block's end the recording still runs.
    m_setup.now = QDateTime(QDate(2026, 12, 7), QTime(10, 59, 50));
    window->checkSchedule();
    EXPECT_TRUE(record->isChecked());

    // Five seconds past the end the recording stops, capture ends with it, and one file is left in
    // the folder.
    m_setup.now = QDateTime(QDate(2026, 12, 7), QTime(11, 0, 5));
    window->checkSchedule();
    EXPECT_FALSE(record->isChecked());
    EXPECT_TRUE(qwtest::logHas(window.get(), "Schedule: block ended, recording stops."));
    EXPECT_FALSE(window->streamSession().isRunning());
    EXPECT_EQ(QDir(QString::fromStdString(folder.path())).entryList(QDir::Files).size(), 1);
}

TEST_F(WindowStreaming, TheScheduleNeverEndsAStreamTheUserSwitchedOnAgain)
{
    m_setup.config.servers = {server("s1", "/show.mp3")};
    kestrelux::ScheduleBlock block;
    block.name = "Live";
    // A stream-only block starting at 10:00; opening at exactly 10:00 falls inside it, so Connect
    // switches on by itself.
    block.record = false;
    block.stream = true;
    block.days = 1;
    block.startMinute = 10 * 60;
    m_setup.config.schedule = {block};
    m_setup.now = QDateTime(QDate(2026, 12, 7), QTime(10, 0));
    auto window = m_setup.open();
    QPushButton* connect = qwtest::connectButton(window.get());
    ASSERT_TRUE(qwtest::processUntil([&] { return connect->isChecked(); }));
    EXPECT_TRUE(qwtest::logHas(window.get(), "Schedule: Live starts streaming."));

    // Unticking the only server switches Connect off without its slot; the user then goes on air again.
    QTreeWidgetItem* row = qwtest::serverList(window.get())->topLevelItem(0);
    row->setCheckState(0, Qt::Unchecked);
    ASSERT_FALSE(connect->isChecked());
    row->setCheckState(0, Qt::Checked);
    connect->click();
    ASSERT_TRUE(connect->isChecked());

    // Past the block's end, a stream the user switched on again is left running and no stop is
    // logged.
    m_setup.now = QDateTime(QDate(2026, 12, 7), QTime(11, 0, 5));
    window->checkSchedule();
    EXPECT_TRUE(connect->isChecked());
    EXPECT_FALSE(qwtest::logHas(window.get(), "Schedule: block ended, streaming stops."));
    // Switches the stream off before the window is destroyed.
    connect->click();
}

TEST_F(WindowStreaming, ClosingWhileOnAirAsksAndNoKeepsStreaming)
{
    m_setup.config.servers = {server("c1", "/close.mp3")};
    qwtest::TempDir listenerFolder;
    m_setup.config.listenerFile.enabled = true;
    m_setup.config.listenerFile.directory = listenerFolder.path();
    auto window = m_setup.open();
    window->show();
    qwtest::connectButton(window.get())->click();
    ASSERT_TRUE(qwtest::processUntil([&] { return s_icecast->mountIsLive("/close.mp3"); }));

    // Answering No keeps the window open, visible and still streaming to the server.
    answerNextQuestion("No");
    EXPECT_FALSE(window->close());
    EXPECT_EQ(m_question, "Exit|Streaming or recording is in progress. Stop and exit?");
    EXPECT_TRUE(m_questionHadParent) << "a box without parent would end the program when it closes";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->streamSession().isStreaming());
    EXPECT_TRUE(s_icecast->mountIsLive("/close.mp3"));

    m_question.clear();
    // Answering Yes lets close() succeed. Shutdown then finishes on the event loop and must stop
    // the session and end the mount. It must also save settings with the window geometry and leave
    // listeners.txt at 0.
    answerNextQuestion("Yes");
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(m_question.isEmpty());
    // The outputs stop while the event loop runs; the rest of the shutdown follows them.
    ASSERT_TRUE(qwtest::processUntil([&] { return window->hasShutDown(); }));
    EXPECT_FALSE(window->streamSession().isRunning());
    ASSERT_TRUE(qwtest::processUntil([&] { return !s_icecast->mountIsLive("/close.mp3"); }));
    kestrelux::AppConfig saved;
    QString error;
    ASSERT_TRUE(kestrelux::ConfigStore::load(m_setup.settingsPath, saved, error));
    EXPECT_FALSE(saved.windowGeometry.empty());
    EXPECT_EQ(qwtest::readFile(listenerFolder.file("listeners.txt")), "0\r\n");
}

}  // namespace
