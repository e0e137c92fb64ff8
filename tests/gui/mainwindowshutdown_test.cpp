// Stopping outputs whose servers no longer read never holds the window up: Connect off and Exit return
// to the event loop at once, the outputs report "Stopped" within their bound, and Exit still ends the
// outputs before the recording.
#include "tests/gui/windowfixture.h"

#include "engine/silentaudioinput.h"
#include "engine/streamsession.h"
#include "tests/support/nowaitclock.h"
#include "tests/support/scriptedserver.h"

#include <QAction>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kestrelux::SilentAudioInput;
using kestrelux::StreamStatus;

// Every output gives its server up within about 2 s (the engine's tests hold it to that); one that
// waited for a black hole instead would wait for ever. Only that reaches this bound.
constexpr int kStopBoundMs = 60000;
// Small enough that the client's sends stall after little audio.
constexpr int kServerReceiveBufferBytes = 4096;

// Takes the login, answers it, and never reads again.
void blackHole(int fd, std::stop_token stop)
{
    qwtest::readUntil(fd, "\r\n\r\n");
    qwtest::writeAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
    qwtest::holdUntilStopped(stop);
}

class WindowShutdown : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            m_servers.push_back(std::make_unique<qwtest::ScriptedServer>());
            ASSERT_TRUE(m_servers.back()->start(blackHole, 16, kServerReceiveBufferBytes));
            auto profile = m_setup.icecastServer("s" + std::to_string(i), m_servers.back()->port(), "/live");
            profile.bitrateKbps = 320;
            m_setup.config.servers.push_back(profile);
            m_setup.secrets["Quillonwave/server/" + profile.id] = "secret";
        }
        m_setup.makeAudioInput = [] {
            return std::make_unique<SilentAudioInput>(true, std::make_unique<qwtest::NoWaitClock>());
        };
    }

    // Connect, then wait until every output has had to drop audio on its current connection. Its queue
    // was full then (256 KiB or more), and what it has sent and still holds never shrinks while the
    // connection lasts: more than its socket and the server's can take in, so its stop has to give a
    // server up that never reads again. A new connection (a login that timed out) starts empty.
    void goOnAirAndFillTheServers(kestrelux::gui::MainWindow& window)
    {
        qwtest::connectButton(&window)->click();
        std::map<std::string, std::pair<int32_t, uint64_t>> connection;  // reconnects, dropped when seen
        ASSERT_TRUE(qwtest::processUntil([&] {
            const auto outputs = window.streamSession().outputStats();
            bool full = outputs.size() == 3;
            for (const auto& [id, stats] : outputs) {
                const auto seen = connection.try_emplace(id, stats.reconnects, stats.bytesDropped).first;
                if (seen->second.first != stats.reconnects)
                    seen->second = {stats.reconnects, stats.bytesDropped};
                full = full && stats.status == StreamStatus::Streaming &&
                       stats.bytesDropped > seen->second.second;
            }
            return full;
        })) << qwtest::logText(&window).toStdString();
    }

    int stoppedReports(QWidget* window) const
    {
        return static_cast<int>(qwtest::logText(window).count("Stream stopped."));
    }

    qwtest::WindowSetup m_setup;
    std::vector<std::unique_ptr<qwtest::ScriptedServer>> m_servers;
};

TEST_F(WindowShutdown, ConnectOffReturnsAtOnceAndTheOutputsStopWithinTheirBound)
{
    auto window = m_setup.open();
    window->show();
    goOnAirAndFillTheServers(*window);

    qwtest::connectButton(window.get())->click();
    // A black-holed server keeps its output for a grace period of 1.5 s: a window that had waited for the
    // stops would find every one finished here, whatever the machine's pace.
    EXPECT_GT(window->streamSession().outputsStopping(), 0u) << "the window waited for the servers";
    EXPECT_FALSE(qwtest::connectButton(window.get())->isChecked());

    ASSERT_TRUE(qwtest::processUntil([&] { return stoppedReports(window.get()) == 3; }, kStopBoundMs))
        << qwtest::logText(window.get()).toStdString();
    EXPECT_EQ(window->streamSession().outputsStopping(), 0u);
    QTreeWidget* list = qwtest::serverList(window.get());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->topLevelItem(i)->text(1), "Not connected") << i;
}

TEST_F(WindowShutdown, ExitGoesOnAtOnceAndStillStopsTheOutputsBeforeTheRecording)
{
    m_setup.config.recording.directory = m_setup.dir.path();
    m_setup.config.listenerFile = {true, m_setup.dir.path()};
    auto window = m_setup.open();
    window->show();
    qwtest::recordButton(window.get())->click();
    ASSERT_TRUE(window->streamSession().isRecording()) << qwtest::logText(window.get()).toStdString();
    goOnAirAndFillTheServers(*window);

    QAction* exit = nullptr;
    for (QAction* action : window->menuBar()->findChildren<QAction*>())
        if (action->text() == "&Exit") exit = action;
    ASSERT_TRUE(exit);
    exit->trigger();
    EXPECT_GT(window->streamSession().outputsStopping(), 0u) << "the window waited for the servers";
    EXPECT_FALSE(window->hasShutDown());
    EXPECT_FALSE(window->isVisible());

    ASSERT_TRUE(qwtest::processUntil([&] { return window->hasShutDown(); }, kStopBoundMs));
    ASSERT_TRUE(qwtest::processUntil([&] { return qwtest::logHas(window.get(), "Recording saved: "); }));
    const QString log = qwtest::logText(window.get());
    EXPECT_EQ(stoppedReports(window.get()), 3) << log.toStdString();
    EXPECT_LT(log.lastIndexOf("Stream stopped."), log.indexOf("Recording saved: "))
        << "the recording ended before the outputs:\n"
        << log.toStdString();
    EXPECT_FALSE(window->streamSession().isRunning());
    EXPECT_EQ(qwtest::readFile(m_setup.dir.file("listeners.txt")), "0\r\n");
    kestrelux::AppConfig saved;
    QString error;
    ASSERT_TRUE(kestrelux::ConfigStore::load(m_setup.settingsPath, saved, error));
    EXPECT_FALSE(saved.windowGeometry.empty());
}

}  // namespace
