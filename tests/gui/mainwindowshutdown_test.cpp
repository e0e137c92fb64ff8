// Stopping outputs whose servers no longer take audio never holds the window up: Connect off and Exit
// return to the event loop while every output still sits in a send, the outputs report "Stopped" once
// their sends come back, and Exit still ends the outputs before the recording. The log tells such a
// stop as the user's, never as a lost connection.
#include "tests/gui/windowfixture.h"

#include "engine/silentaudioinput.h"
#include "engine/streamsession.h"
#include "tests/output/heldsink.h"
#include "tests/support/nowaitclock.h"
#include "tests/support/scriptedserver.h"

#include <QAction>
#include <QMenuBar>

#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using kestrelux::SilentAudioInput;

// Only a hang reaches it.
constexpr int kBoundMs = 60000;

// Takes a listener poll, answers it, and never says more.
void blackHole(int fd, std::stop_token stop)
{
    qwtest::readUntil(fd, "\r\n\r\n");
    qwtest::writeAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
    qwtest::holdUntilStopped(stop);
}

// Lets the held sends go when a click has not come back within the bound: a window that waited for
// the stops would otherwise wait for ever. finish() says whether it had to.
class LetGoWhenStuck {
public:
    explicit LetGoWhenStuck(std::shared_ptr<qwtest::SinkControl> sinks)
        : m_watch([this, sinks = std::move(sinks), returned = m_returned.get_future()] {
              if (returned.wait_for(std::chrono::milliseconds(kBoundMs)) == std::future_status::ready) return;
              m_hadTo = true;
              sinks->holdSends(false);
              sinks->letGo();
          })
    {}
    ~LetGoWhenStuck() { finish(); }
    LetGoWhenStuck(const LetGoWhenStuck&) = delete;
    LetGoWhenStuck& operator=(const LetGoWhenStuck&) = delete;

    bool finish()
    {
        if (m_watch.joinable()) {
            m_returned.set_value();
            m_watch.join();
        }
        return m_hadTo;
    }

private:
    std::promise<void> m_returned;
    bool m_hadTo = false;  // written by m_watch before it ends
    std::thread m_watch;
};

class WindowShutdown : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            m_servers.push_back(std::make_unique<qwtest::ScriptedServer>());
            ASSERT_TRUE(m_servers.back()->start(blackHole));
            auto profile = m_setup.icecastServer("s" + std::to_string(i), m_servers.back()->port(), "/live");
            m_setup.config.servers.push_back(profile);
            m_setup.secrets["Quillonwave/server/" + profile.id] = "secret";
        }
        m_setup.makeAudioInput = [] {
            return std::make_unique<SilentAudioInput>(true, std::make_unique<qwtest::NoWaitClock>());
        };
        // Every send waits in the sink until the test lets it go, like one to a server that stopped
        // reading: a stop cannot finish before that, however fast or slow the machine.
        m_sinks->holdSends(true);
        m_setup.makeSink = [sinks = m_sinks](int) { return std::make_unique<qwtest::HeldSink>(sinks); };
    }
    ~WindowShutdown() override
    {
        // the window's end waits for its outputs, also after a failed assertion
        letTheSendsGo();
        m_window.reset();
    }

    // Connect, then wait until every output sits in a send its server does not take.
    void goOnAir()
    {
        m_window = m_setup.open();
        m_window->show();
        qwtest::connectButton(m_window.get())->click();
        ASSERT_TRUE(qwtest::processUntil([&] { return m_sinks->held() == 3; }, kBoundMs))
            << qwtest::logText(m_window.get()).toStdString();
    }

    void letTheSendsGo()
    {
        m_sinks->holdSends(false);
        m_sinks->letGo();
    }

    int stoppedReports() const
    {
        return static_cast<int>(qwtest::logText(m_window.get()).count("Stream stopped."));
    }

    qwtest::WindowSetup m_setup;
    std::vector<std::unique_ptr<qwtest::ScriptedServer>> m_servers;
    const std::shared_ptr<qwtest::SinkControl> m_sinks = std::make_shared<qwtest::SinkControl>();
    std::unique_ptr<kestrelux::gui::MainWindow> m_window;
};

TEST_F(WindowShutdown, ConnectOffReturnsAtOnceAndTheOutputsStopWithinTheirBound)
{
    goOnAir();
    kestrelux::gui::MainWindow* window = m_window.get();
    QTreeWidget* list = qwtest::serverList(window);

    LetGoWhenStuck letGo(m_sinks);
    qwtest::connectButton(window)->click();
    ASSERT_FALSE(letGo.finish()) << "the window waited for the stops";
    EXPECT_EQ(m_sinks->held(), 3);
    EXPECT_EQ(window->streamSession().outputsStopping(), 3u);
    EXPECT_FALSE(qwtest::connectButton(window)->isChecked());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->topLevelItem(i)->text(1), "Not connected") << i;

    letTheSendsGo();
    ASSERT_TRUE(qwtest::processUntil([&] { return stoppedReports() == 3; }, kBoundMs))
        << qwtest::logText(window).toStdString();
    EXPECT_EQ(window->streamSession().outputsStopping(), 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->topLevelItem(i)->text(1), "Not connected") << i;
}

TEST_F(WindowShutdown, ExitGoesOnAtOnceAndStillStopsTheOutputsBeforeTheRecording)
{
    m_setup.config.recording.directory = m_setup.dir.path();
    m_setup.config.listenerFile = {true, m_setup.dir.path()};
    goOnAir();
    kestrelux::gui::MainWindow* window = m_window.get();
    qwtest::recordButton(window)->click();
    ASSERT_TRUE(window->streamSession().isRecording()) << qwtest::logText(window).toStdString();

    QAction* exit = nullptr;
    for (QAction* action : window->menuBar()->findChildren<QAction*>())
        if (action->text() == "&Exit") exit = action;
    ASSERT_TRUE(exit);
    LetGoWhenStuck letGo(m_sinks);
    exit->trigger();
    ASSERT_FALSE(letGo.finish()) << "the window waited for the stops";
    EXPECT_EQ(m_sinks->held(), 3);
    EXPECT_EQ(window->streamSession().outputsStopping(), 3u);
    EXPECT_FALSE(window->hasShutDown());
    EXPECT_FALSE(window->isVisible());

    letTheSendsGo();
    ASSERT_TRUE(qwtest::processUntil([&] { return window->hasShutDown(); }, kBoundMs));
    ASSERT_TRUE(qwtest::processUntil([&] { return qwtest::logHas(window, "Recording saved: "); }));
    const QString log = qwtest::logText(window);
    EXPECT_EQ(stoppedReports(), 3) << log.toStdString();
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

// A real server that took the login and then stopped reading: the output sits in a send that never
// ends when Connect goes off, and the stop gives the connection up. The user stopped the stream, so the
// log says that and what was left unsent, not that the connection was lost.
TEST(WindowConnectOff, AServerThatStopsReadingIsLoggedAsStoppedNotAsALostConnection)
{
    qwtest::ScriptedServer server;
    // A small receive buffer: the kernel's buffers on both ends are full after little audio.
    ASSERT_TRUE(server.start(blackHole, 16, 4096));
    qwtest::WindowSetup setup;
    auto profile = setup.icecastServer("s", server.port(), "/live");
    profile.bitrateKbps = 320;  // the queue's few hundred kilobytes hold the fewest seconds
    setup.config.servers = {profile};
    setup.secrets["Quillonwave/server/s"] = "secret";
    setup.makeAudioInput = [] {
        return std::make_unique<SilentAudioInput>(true, std::make_unique<qwtest::NoWaitClock>());
    };
    auto window = setup.open();
    qwtest::connectButton(window.get())->click();
    // Audio is dropped only once the queue is full: the sender then sits in a send the server never
    // completes, long before that send's time-out.
    ASSERT_TRUE(qwtest::processUntil(
        [&] {
            const auto outputs = window->streamSession().outputStats();
            return !outputs.empty() && outputs.front().second.bytesDropped > 0;
        },
        kBoundMs))
        << qwtest::logText(window.get()).toStdString();
    // (A real loss before Connect off: the machine needed the whole send time-out to fill the queue.)
    ASSERT_FALSE(qwtest::logHas(window.get(), "Connection to the server was lost."))
        << qwtest::logText(window.get()).toStdString();

    qwtest::connectButton(window.get())->click();
    ASSERT_TRUE(qwtest::processUntil(
        [&] { return qwtest::logHas(window.get(), "[Server s] Stream stopped."); }, kBoundMs))
        << qwtest::logText(window.get()).toStdString();
    const QString log = qwtest::logText(window.get());
    EXPECT_FALSE(log.contains("Connection to the server was lost.")) << log.toStdString();
    const QString unsent = "[Server s] The server stopped taking audio: the connection was given up, and the "
                           "audio still queued was not sent.";
    EXPECT_TRUE(log.contains(unsent)) << log.toStdString();
    EXPECT_LT(log.indexOf(unsent), log.indexOf("[Server s] Stream stopped.")) << log.toStdString();
    server.stop();
}

}  // namespace
