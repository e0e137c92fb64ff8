// The real program while a name lookup hangs, as on a machine whose name server does not answer: the
// preload holds every lookup of the test's names for a minute, and notes each one as it begins. The names
// end in .invalid, so nothing could leave the machine even without the preload; the update check's host
// is held by the preload alone. The exit, a stop and a new start never wait for such a lookup.
#include "config/configstore.h"
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "tests/gui/programwindows.h"
#include "tests/support/crashreports.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The executable's private X server, HOME and XDG folders come from the environment that
// program_x11test.cpp registers.

// Far longer than every bound below: only a program that gives the lookup up meets them. The bounds leave
// the sanitized program room on a starved machine.
constexpr std::chrono::milliseconds kLookupHold{60000};
constexpr auto kExitBound = 10s;
constexpr auto kStopBound = 10s;
// A new Connect starts its attempt at once, whatever the old lookup does.
constexpr auto kNewAttemptBound = 10s;
// A start, a connect or the first update check of the sanitized program on a starved machine; only a
// fault takes longer.
constexpr auto kStepBound = 300s;
constexpr const char* kHeldHost = "held.invalid";

size_t count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++found;
    return found;
}

using qwtest::WindowBox;

std::vector<WindowBox> programWindows()
{
    return qwtest::programWindows(kStepBound);
}

WindowBox mainWindow()
{
    for (const WindowBox& box : programWindows())
        if (box.width >= 440 && box.height >= 400) return box;
    return {};
}

bool xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return qwtest::runCommand(argv, kStepBound).first == 0;
}

// Opens the File menu of the main window with the mouse; returns where its Exit, the last entry, is.
bool openFileMenu(const WindowBox& window, int& exitX, int& exitY)
{
    std::set<std::string> before;
    for (const WindowBox& box : programWindows())
        before.insert(box.id);
    if (!xdotool({"mousemove", std::to_string(window.x + 18), std::to_string(window.y + 10), "click", "1"}))
        return false;
    WindowBox menu;
    if (!qwtest::waitUntil(
            [&] {
                for (const WindowBox& box : programWindows())
                    if (!before.count(box.id) && box.height > 40) menu = box;
                return !menu.id.empty();
            },
            kStepBound))
        return false;
    exitX = menu.x + menu.width / 2;
    exitY = menu.y + menu.height - 12;
    return true;
}

class HeldLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "xdotool"})
            QW_REQUIRE_PROGRAM(program);
        ASSERT_TRUE(std::getenv("DISPLAY"));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_work.file("tmp"))));
    }

    void TearDown() override
    {
        const char* home = std::getenv("HOME");
        const std::string reports = home ? qwtest::takeCrashReports(home) : std::string();
        EXPECT_TRUE(reports.empty()) << reports;
    }

    // One server whose name lookup is held, connected at the start; Ctrl+Shift+F9 is Connect.
    static kestrelux::AppConfig heldServer(const std::string& mount)
    {
        kestrelux::AppConfig config;
        kestrelux::ServerProfile server;
        server.id = "5e1d00000001";
        server.name = "Held";
        server.url = "http://" + std::string(kHeldHost) + ":8000" + mount;
        server.autoConnect = true;
        config.servers = {server};
        config.hotkeys.connect = "Ctrl+Shift+F9";
        config.checkForUpdates = false;
        return config;
    }

    void startProgram(const kestrelux::AppConfig& config, const std::string& heldNames)
    {
        QString error;
        ASSERT_TRUE(kestrelux::ConfigStore::save(kestrelux::ConfigStore::defaultPath(), config, error))
            << error.toStdString();
        for (const kestrelux::ServerProfile& server : config.servers) {
            std::string why;
            ASSERT_TRUE(kestrelux::writeCredential(kestrelux::passwordTarget(server), "hackme", why)) << why;
        }
        ASSERT_TRUE(m_program.start({QW_PROGRAM},
                                    {"KESTRELUX_TEST_AUDIO=demo", "QUILLONWAVE_DEBUG=1",
                                     "TMPDIR=" + m_work.file("tmp"), "LD_PRELOAD=" QW_SLOW_PROGRAM_PRELOAD,
                                     "QW_TEST_HOLD_LOOKUP_NAMES=" + heldNames,
                                     "QW_TEST_HOLD_LOOKUP_MS=" + std::to_string(kLookupHold.count()),
                                     "QW_TEST_HOLD_LOOKUP_NOTE=" + lookupNote()},
                                    m_work.file("program.log")));
        ASSERT_TRUE(qwtest::waitUntil([] { return !mainWindow().id.empty(); }, kStepBound)) << logs();
    }

    std::string lookupNote() const { return m_work.file("lookups"); }
    // How many lookups of the name the program began.
    size_t lookupsOf(const std::string& host) const
    {
        return count(qwtest::readFile(lookupNote()), host + "\n");
    }
    std::string debugLog() const
    {
        return qwtest::readFile(m_work.file("tmp") + "/quillonwave-" + std::to_string(::getuid()) +
                                "/quillonwave-debug.log");
    }
    std::string logs() const { return qwtest::readFile(m_work.file("program.log")) + debugLog(); }

    enum class Ending { Signal, FileExit };
    static const char* name(Ending ending) { return ending == Ending::Signal ? "SIGTERM" : "File > Exit"; }

    // Ends the program as the user would and checks that it ends within the bound, cleanly.
    void endWithinTheBound(Ending ending)
    {
        std::chrono::steady_clock::time_point asked;
        if (ending == Ending::Signal) {
            asked = std::chrono::steady_clock::now();
            ASSERT_EQ(::kill(m_program.pid(), SIGTERM), 0);
        } else {
            int x = 0, y = 0;
            ASSERT_TRUE(openFileMenu(mainWindow(), x, y)) << logs();
            asked = std::chrono::steady_clock::now();
            ASSERT_TRUE(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
        }
        EXPECT_TRUE(qwtest::waitUntil([&] { return !m_program.running(); }, kStepBound));
        const auto took = std::chrono::steady_clock::now() - asked;
        // For the record of repeated runs (--gtest_output=xml).
        RecordProperty(std::string(ending == Ending::Signal ? "exitAfterSignalMs" : "exitAfterFileExitMs"),
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        EXPECT_LT(took, kExitBound) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                    << " ms\n"
                                    << logs();
        EXPECT_EQ(m_program.wait(0s), 0) << m_program.state() << logs();
    }

    qwtest::TempDir m_work;
    qwtest::PeerProcess m_program;
};

TEST_F(HeldLookup, AnExitWhileAStreamLooksItsServerUpEndsAtOnce)
{
    for (const Ending ending : {Ending::Signal, Ending::FileExit}) {
        SCOPED_TRACE(name(ending));
        startProgram(heldServer("/exit.mp3"), kHeldHost);
        ASSERT_TRUE(qwtest::waitUntil(
            [&] {
                return debugLog().find("[Held] Connecting to held.invalid:8000/exit.mp3") !=
                       std::string::npos;
            },
            kStepBound))
            << logs();
        ASSERT_TRUE(qwtest::waitUntil([&] { return lookupsOf(kHeldHost) >= 1; }, kStepBound)) << logs();
        endWithinTheBound(ending);
        m_program.stop();
        std::remove(lookupNote().c_str());
    }
}

TEST_F(HeldLookup, AnExitWhileTheUpdateCheckLooksTheHostUpEndsAtOnce)
{
    for (const Ending ending : {Ending::Signal, Ending::FileExit}) {
        SCOPED_TRACE(name(ending));
        kestrelux::AppConfig config;
        config.checkForUpdates = true;
        startProgram(config, QW_UPDATE_HOST);
        // The first check begins a while after the window shows.
        ASSERT_TRUE(qwtest::waitUntil([&] { return lookupsOf(QW_UPDATE_HOST) >= 1; }, kStepBound)) << logs();
        endWithinTheBound(ending);
        m_program.stop();
        std::remove(lookupNote().c_str());
    }
}

// Connect off stops the stream at once, and Connect again starts a new attempt at once, which waits for
// the lookup that still hangs instead of starting a second one.
TEST_F(HeldLookup, ConnectOffDuringTheLookupStopsAtOnceAndConnectAgainWaitsForTheSameLookup)
{
    startProgram(heldServer("/again.mp3"), kHeldHost);
    const std::string connecting = "[Held] Connecting to held.invalid:8000/again.mp3";
    ASSERT_TRUE(qwtest::waitUntil([&] { return count(debugLog(), connecting) == 1; }, kStepBound)) << logs();
    ASSERT_TRUE(qwtest::waitUntil([&] { return lookupsOf(kHeldHost) >= 1; }, kStepBound)) << logs();
    ASSERT_EQ(count(debugLog(), "[Held] Stream stopped."), 0u) << logs();

    const auto off = std::chrono::steady_clock::now();
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+F9"}));
    // Not as long as the lookup: the new Connect below comes while the old lookup still hangs.
    EXPECT_TRUE(
        qwtest::waitUntil([&] { return count(debugLog(), "[Held] Stream stopped.") == 1; }, kLookupHold / 4))
        << logs();
    const auto stopped = std::chrono::steady_clock::now() - off;
    EXPECT_LT(stopped, kStopBound) << std::chrono::duration_cast<std::chrono::milliseconds>(stopped).count()
                                   << " ms\n"
                                   << logs();

    const auto on = std::chrono::steady_clock::now();
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+F9"}));
    EXPECT_TRUE(qwtest::waitUntil([&] { return count(debugLog(), connecting) >= 2; }, kStepBound)) << logs();
    const auto anew = std::chrono::steady_clock::now() - on;
    EXPECT_LT(anew, kNewAttemptBound)
        << std::chrono::duration_cast<std::chrono::milliseconds>(anew).count() << " ms\n"
        << logs();

    endWithinTheBound(Ending::Signal);
    // The whole run, both attempts, asked the name server once.
    EXPECT_EQ(lookupsOf(kHeldHost), 1u) << logs();
}

}  // namespace
