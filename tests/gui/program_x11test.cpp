// The real program as a user starts it, on a private X server with a tray (trayer): it reads its
// settings, connects automatically, follows hotkeys and tray clicks, and Exit from the tray ends it
// with the recording finished. Screenshots of the window go to QW_SCREENSHOT_DIR when that is set.
#include "config/configstore.h"
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "tests/gui/programwindows.h"
#include "tests/support/crashreports.h"
#include "tests/support/icecastserver.h"
#include "tests/support/nginxrtmp.h"
#include "tests/support/peerprocess.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/tempdir.h"
#include "tests/support/xserverenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The whole executable runs on one private X server with its own HOME and XDG folders; the program
// started by the tests inherits them, and with them the file credential store.
::testing::Environment* const programEnvironment = qwtest::addXServerEnvironment("gui_x11_tests");

// Whether a tray has taken the system tray selection of screen 0.
bool trayPresent()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const char name[] = "_NET_SYSTEM_TRAY_S0";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name), nullptr);
    bool owned = false;
    if (atom) {
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        owned = owner && owner->owner != XCB_NONE;
        free(owner);
        free(atom);
    }
    xcb_disconnect(connection);
    return owned;
}

// The program's double-click time in the tray test.
constexpr std::chrono::milliseconds kDoubleClickMs{3000};
// What one step of the sanitized program (a start, a connect, a window shown or hidden, a file) may take
// on a starved machine; only a fault takes longer. The listener count is read every 30 s.
constexpr std::chrono::seconds kStepBound{120};

using qwtest::WindowBox;

std::vector<WindowBox> programWindows()
{
    return qwtest::programWindows(kStepBound);
}

bool mainWindowVisible()
{
    for (const WindowBox& box : programWindows())
        if (box.width >= 440 && box.height >= 400) return true;
    return false;
}

long long fileSize(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).size();
}

void xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto [code, log] = qwtest::runCommand(argv, kStepBound);
    EXPECT_EQ(code, 0) << log;
}

// Right-clicks the tray icon at x, y and returns the menu that opens (no id when none opened in time).
WindowBox openTrayMenu(const std::string& x, const std::string& y)
{
    std::set<std::string> before;
    for (const WindowBox& box : programWindows())
        before.insert(box.id);
    xdotool({"mousemove", x, y, "click", "3"});
    WindowBox menu;
    qwtest::waitUntil(
        [&] {
            for (const WindowBox& box : programWindows())
                if (!before.count(box.id) && box.height > 40) menu = box;
            return !menu.id.empty();
        },
        kStepBound);
    return menu;
}

// Grabs the whole screen into the screenshot folder (when one is given) and returns the picture.
QImage screenshot(const std::string& name)
{
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (const char* folder = std::getenv("QW_SCREENSHOT_DIR"); folder && *folder)
        image.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromStdString(name)));
    return image;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "trayer", "xdotool", "icecast2", "flac"})
            QW_REQUIRE_PROGRAM(program);
        ASSERT_TRUE(std::getenv("DISPLAY"));
        std::string error;
        ASSERT_TRUE(m_icecast.start({}, error)) << error;
        ASSERT_TRUE(
            m_trayer.start({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                            "--width", "40", "--heighttype", "pixel", "--height", "40", "--SetDockType",
                            "false", "--transparent", "false", "--tint", "0x404040"}));
        ASSERT_TRUE(qwtest::waitUntil(trayPresent, kStepBound)) << m_trayer.state();
    }

    // A report the program wrote when it crashed would go with the private home; it goes into the
    // failure output instead.
    void TearDown() override
    {
        const char* home = std::getenv("HOME");
        const std::string reports = home ? qwtest::takeCrashReports(home) : std::string();
        EXPECT_TRUE(reports.empty()) << reports;
    }

    bool mountLive() const { return m_icecast.mountIsLive("/program.mp3"); }

    qwtest::IcecastServer m_icecast;
    qwtest::PeerProcess m_trayer;
    qwtest::PeerProcess m_program;
    qwtest::TempDir m_work;
};

TEST_F(Program, ConnectsByItselfFollowsHotkeysAndTrayAndExitsFromTheTrayWithTheRecordingFinished)
{
    kestrelux::AppConfig config;
    kestrelux::ServerProfile server;
    server.id = "0123456789ab";
    server.name = "Local Icecast";
    server.url = "http://127.0.0.1:" + std::to_string(m_icecast.port()) + "/program.mp3";
    server.autoConnect = true;
    server.enabled = false;  // auto-connect ticks it
    config.servers = {server};
    config.hotkeys.connect = "Ctrl+Shift+F9";
    config.hotkeys.record = "Ctrl+Shift+F10";
    config.recording.directory = m_work.file("recordings");
    config.recording.format = "flac";
    config.checkForUpdates = false;
    QString error;
    ASSERT_TRUE(kestrelux::ConfigStore::save(kestrelux::ConfigStore::defaultPath(), config, error))
        << error.toStdString();
    std::string why;
    ASSERT_TRUE(kestrelux::writeCredential(kestrelux::passwordTarget(server),
                                           m_icecast.options().sourcePassword, why))
        << why;
    QDir().mkpath(QString::fromStdString(config.recording.directory));

    // Qt's KDE theme takes the double-click time from kdeglobals: one so roomy that no load can split
    // xdotool's two clicks, read from a folder of this test's own.
    qwtest::writeFile(m_work.file("kdeglobals"),
                      "[KDE]\nDoubleClickInterval=" + std::to_string(kDoubleClickMs.count()) + "\n");
    ASSERT_TRUE(m_program.start({QW_PROGRAM},
                                {"KESTRELUX_TEST_AUDIO=demo", "QT_QPA_PLATFORMTHEME=kde",
                                 "KDE_SESSION_VERSION=5", "XDG_CONFIG_DIRS=" + m_work.path()},
                                m_work.file("program.log")));
    ASSERT_TRUE(qwtest::waitUntil([&] { return mountLive(); }, kStepBound))
        << qwtest::readFile(m_work.file("program.log"));
    ASSERT_TRUE(qwtest::waitUntil(mainWindowVisible, kStepBound));

    // The window's captions count seconds; give them a few for the picture.
    const auto onAir = std::chrono::steady_clock::now();
    qwtest::waitUntil([&] { return std::chrono::steady_clock::now() - onAir > 2500ms; }, 10s);
    const QImage normal = screenshot("mainwindow-streaming.png");
    EXPECT_FALSE(normal.isNull());

    // Record by hotkey; Connect off and on again by hotkey.
    xdotool({"key", "ctrl+shift+F10"});
    const QDir recordings(QString::fromStdString(config.recording.directory));
    ASSERT_TRUE(qwtest::waitUntil([&] { return recordings.entryList({"*.flac"}, QDir::Files).size() == 1; },
                                  kStepBound));
    xdotool({"key", "ctrl+shift+F9"});
    ASSERT_TRUE(qwtest::waitUntil([&] { return !mountLive(); }, kStepBound));
    xdotool({"key", "ctrl+shift+F9"});
    ASSERT_TRUE(qwtest::waitUntil([&] { return mountLive(); }, kStepBound));

    // The tray icon: the only small window of the program.
    WindowBox icon;
    for (const WindowBox& box : programWindows())
        if (box.width < 64 && box.height < 64) icon = box;
    ASSERT_FALSE(icon.id.empty());
    const std::string iconX = std::to_string(icon.x + icon.width / 2),
                      iconY = std::to_string(icon.y + icon.height / 2);

    // The smallest window, for the second picture.
    for (const WindowBox& box : programWindows())
        if (box.width >= 440) xdotool({"windowsize", box.id, "440", "400"});
    qwtest::waitUntil(
        [] {
            for (const WindowBox& box : programWindows())
                if (box.width == 440 && box.height == 400) return true;
            return false;
        },
        10s);
    screenshot("mainwindow-smallest.png");

    // A click hides the shown window; a double click on the hidden one ends with it shown (its first
    // click already showed it).
    xdotool({"mousemove", iconX, iconY, "click", "1"});
    ASSERT_TRUE(qwtest::waitUntil([] { return !mainWindowVisible(); }, kStepBound));
    // Clicks closer together than the double-click time would join the single click above: the X
    // server stamped that one before the window went, so this wait puts the next ones beyond it.
    std::this_thread::sleep_for(kDoubleClickMs + 200ms);
    xdotool({"mousemove", iconX, iconY, "click", "--repeat", "2", "--delay", "60", "1"});
    ASSERT_TRUE(qwtest::waitUntil(mainWindowVisible, kStepBound));

    // The tray menu; once it is open the program has handled the double click before it.
    const WindowBox menu = openTrayMenu(iconX, iconY);
    ASSERT_FALSE(menu.id.empty());
    EXPECT_TRUE(mainWindowVisible()) << "a double click must not hide the window again";

    // Exit, its last entry, asks nothing, also on air and recording.
    xdotool({"mousemove", std::to_string(menu.x + menu.width / 2), std::to_string(menu.y + menu.height - 12),
             "click", "1"});
    // A question would keep it open for ever; the bound only catches that.
    EXPECT_EQ(m_program.wait(kStepBound), 0)
        << m_program.state() << qwtest::readFile(m_work.file("program.log"));
    // The program has closed its connection; icecast2 frees the mount when it reads the end.
    EXPECT_TRUE(qwtest::waitUntil([&] { return !mountLive(); }, kStepBound));

    const QStringList files = recordings.entryList({"*.flac"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const auto [code, log] =
        qwtest::runCommand({"flac", "-t", "-s", recordings.filePath(files.front()).toStdString()}, 60s);
    EXPECT_EQ(code, 0) << log;

    kestrelux::AppConfig saved;
    ASSERT_TRUE(kestrelux::ConfigStore::load(kestrelux::ConfigStore::defaultPath(), saved, error));
    EXPECT_TRUE(saved.servers.at(0).enabled) << "auto-connect ticked the server and saved it";
    EXPECT_FALSE(saved.windowGeometry.empty());
}

// What a desktop's logout, a system shutdown or Ctrl+C sends: each ends the program as File > Exit does,
// with the recording finished, the settings saved and listeners.txt at 0.
TEST_F(Program, QuitSignalsEndItAsExitDoesWithTheRecordingWholeAndTheListenerFileAtZero)
{
    for (const char* tool : {"metaflac", "curl"})
        QW_REQUIRE_PROGRAM(tool);
    // The input's buffer: the recording's first block may come from that long before the key.
    constexpr auto kInputBuffer = 4s;
    struct Case {
        int signal;
        const char* name;
    };
    for (const Case c : {Case{SIGTERM, "SIGTERM"}, Case{SIGINT, "SIGINT"}, Case{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(c.name);
        qwtest::TempDir work;
        kestrelux::AppConfig config;
        kestrelux::ServerProfile server;
        server.id = "5150a1b2c3d4";
        server.name = "Local Icecast";
        // A mount of its own: icecast2 may still hold the one before a little after its source left.
        const std::string mount = std::string("/signal-") + c.name + ".mp3";
        server.url = "http://127.0.0.1:" + std::to_string(m_icecast.port()) + mount;
        server.autoConnect = true;
        config.servers = {server};
        config.hotkeys.record = "Ctrl+Shift+F10";
        config.recording.directory = work.file("recordings");
        config.recording.format = "flac";
        config.listenerFile.enabled = true;
        config.listenerFile.directory = work.path();
        config.checkForUpdates = false;
        QString error;
        ASSERT_TRUE(kestrelux::ConfigStore::save(kestrelux::ConfigStore::defaultPath(), config, error))
            << error.toStdString();
        std::string why;
        ASSERT_TRUE(kestrelux::writeCredential(kestrelux::passwordTarget(server),
                                               m_icecast.options().sourcePassword, why))
            << why;
        QDir().mkpath(QString::fromStdString(config.recording.directory));
        const std::string programLog = work.file("program.log");
        const std::string listenerFile = work.file("listeners.txt");

        qwtest::PeerProcess program;
        ASSERT_TRUE(program.start({QW_PROGRAM}, {"KESTRELUX_TEST_AUDIO=demo"}, programLog));
        ASSERT_TRUE(qwtest::waitUntil([&] { return m_icecast.mountIsLive(mount); }, kStepBound))
            << qwtest::readFile(programLog);
        ASSERT_TRUE(qwtest::waitUntil(mainWindowVisible, kStepBound));
        // A listener, so that listeners.txt holds a count that the exit must take back.
        qwtest::PeerProcess listener;
        ASSERT_TRUE(listener.start({"curl", "-s", "-o", "/dev/null",
                                    "http://127.0.0.1:" + std::to_string(m_icecast.port()) + mount}));
        ASSERT_TRUE(qwtest::waitUntil([&] { return qwtest::readFile(listenerFile) == "1\r\n"; }, kStepBound))
            << "listeners.txt: " << qwtest::readFile(listenerFile) << qwtest::readFile(programLog);

        const auto keyPressed = std::chrono::steady_clock::now();
        xdotool({"key", "ctrl+shift+F10"});
        const QDir recordings(QString::fromStdString(config.recording.directory));
        ASSERT_TRUE(qwtest::waitUntil(
            [&] { return recordings.entryList({"*.flac"}, QDir::Files).size() == 1; }, kStepBound));
        const std::string flacFile =
            recordings.filePath(recordings.entryList({"*.flac"}, QDir::Files).front()).toStdString();
        // The recorder writes to the disk in steps of 64 KiB: once one is there, the sound reaches the
        // file, and what came after it waits in the program's buffers, as much as a hard end loses.
        ASSERT_TRUE(qwtest::waitUntil([&] { return fileSize(flacFile) > 65536; }, kStepBound))
            << qwtest::readFile(programLog);

        const long long sizeAtSignal = fileSize(flacFile);
        ASSERT_EQ(::kill(program.pid(), c.signal), 0);
        // A question or a hang would keep it running for ever; the bound only catches that.
        EXPECT_EQ(program.wait(kStepBound), 0) << program.state() << qwtest::readFile(programLog);
        const auto ended = std::chrono::steady_clock::now();
        EXPECT_TRUE(qwtest::waitUntil([&] { return !m_icecast.mountIsLive(mount); }, kStepBound));

        EXPECT_EQ(recordings.entryList({"*.flac"}, QDir::Files).size(), 1);
        // What the buffers held went in after the signal; a hard end leaves the file as it was.
        EXPECT_GT(fileSize(flacFile), sizeAtSignal);
        const auto [testCode, testLog] = qwtest::runCommand({"flac", "-t", "-s", flacFile}, 60s);
        EXPECT_EQ(testCode, 0) << testLog;
        const auto [infoCode, info] =
            qwtest::runCommand({"metaflac", "--show-total-samples", "--show-sample-rate", "--show-channels",
                                "--show-bps", flacFile},
                               60s);
        ASSERT_EQ(infoCode, 0) << info;
        std::istringstream numbers(info);
        long long samples = 0, rate = 0, channels = 0, bits = 0;
        numbers >> samples >> rate >> channels >> bits;
        ASSERT_GT(rate, 0) << info;
        ASSERT_GT(channels * bits, 0) << info;
        // The head counts the samples only once the file is finished, and then all of them.
        const std::string raw = work.file("decoded.raw");
        const auto [decodeCode, decodeLog] =
            qwtest::runCommand({"flac", "-d", "-s", "--force-raw-format", "--endian=little", "--sign=signed",
                                "-o", raw, flacFile},
                               60s);
        ASSERT_EQ(decodeCode, 0) << decodeLog;
        EXPECT_GT(samples, 0) << info;
        EXPECT_EQ(fileSize(raw), samples * channels * bits / 8) << info;
        // No more sound than the program ran after the key, with what its input buffer held before.
        const double seconds = static_cast<double>(samples) / static_cast<double>(rate);
        EXPECT_LE(seconds, std::chrono::duration<double>(ended - keyPressed + kInputBuffer).count()) << info;

        kestrelux::AppConfig saved;
        ASSERT_TRUE(kestrelux::ConfigStore::load(kestrelux::ConfigStore::defaultPath(), saved, error));
        EXPECT_FALSE(saved.windowGeometry.empty()) << "the settings were saved at the end";
        EXPECT_EQ(qwtest::readFile(listenerFile), "0\r\n");
        listener.stop();
    }
}

// While a title's cover loads from a slow disk and TuneIn keeps the answer to its send coming a byte at a
// time, the exit (a signal, or Exit in the tray menu) ends the program at once and cleanly: both are given
// up and their threads joined before anything they use is gone. The end of exit() is made longer, so
// that a thread left running would meet the torn-down program every time.
TEST_F(Program, AnExitWhileACoverLoadsSlowlyAndTuneInHoldsItsAnswerEndsAtOnceAndCleanly)
{
    enum class Ending { Signal, TrayExit };
    struct Case {
        const char* name;
        Ending ending;
    };
    // Far below what the cover's load and the TuneIn answer take; only a wait for them reaches it.
    constexpr auto kExitBound = 9s;
    constexpr auto kLingerAtExit = 1500ms;
    for (const Case c : {Case{"SIGTERM", Ending::Signal}, Case{"Exit in the tray menu", Ending::TrayExit}}) {
        SCOPED_TRACE(c.name);
        qwtest::TempDir work;
        const std::string slowDisk = work.file("slow");
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(slowDisk)));
        // Noise does not compress: the picture takes many reads, each of them slow.
        QImage noise(800, 800, QImage::Format_RGB32);
        uint32_t seed = 1;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                noise.setPixel(x, y, seed >> 8);
            }
        const std::string cover = slowDisk + "/cover.png";
        ASSERT_TRUE(noise.save(QString::fromStdString(cover)));

        std::atomic<int> trickled{0};
        qwtest::ScriptedServer tunein;
        ASSERT_TRUE(tunein.start([&trickled](int fd, std::stop_token stop) {
            qwtest::readUntil(fd, "\r\n\r\n");
            while (!stop.stop_requested() && qwtest::writeAll(fd, "H")) {
                ++trickled;
                std::this_thread::sleep_for(500ms);
            }
        }));

        kestrelux::AppConfig config;
        kestrelux::ServerProfile server;
        server.id = "c0ffee000001";
        server.name = "Local Icecast";
        const std::string mount = std::string("/exit-") + (c.ending == Ending::Signal ? "signal" : "tray") + ".mp3";
        server.url = "http://127.0.0.1:" + std::to_string(m_icecast.port()) + mount;
        server.autoConnect = true;
        config.servers = {server};
        config.checkForUpdates = false;
        const std::string nowPlaying = work.file("nowplaying.txt");
        config.metadata.source = "file";
        config.metadata.filePath = nowPlaying;
        config.metadata.filePattern.clear();
        config.metadata.settleMs = 500;
        config.tunein.enabled = true;
        config.tunein.stationId = "s123456";
        config.tunein.partnerId = "partner";
        QString error;
        ASSERT_TRUE(kestrelux::ConfigStore::save(kestrelux::ConfigStore::defaultPath(), config, error))
            << error.toStdString();
        std::string why;
        ASSERT_TRUE(kestrelux::writeCredential(kestrelux::passwordTarget(server),
                                               m_icecast.options().sourcePassword, why))
            << why;
        ASSERT_TRUE(kestrelux::writeCredential(kestrelux::kTuneInTarget, "partner-key", why)) << why;
        qwtest::writeFile(nowPlaying, "ARTIST=The Owls\r\nTITLE=Night Flight\r\nCOVER=" + cover + "\r\n");

        const std::string programLog = work.file("program.log");
        const std::string temp = work.file("tmp");
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(temp)));
        // The debug log mirrors the window's log: for the failure output.
        const auto logs = [&] {
            return qwtest::readFile(programLog) +
                   qwtest::readFile(temp + "/quillonwave-" + std::to_string(::getuid()) + "/quillonwave-debug.log");
        };
        qwtest::PeerProcess program;
        ASSERT_TRUE(program.start(
            {QW_PROGRAM},
            {"KESTRELUX_TEST_AUDIO=demo", "QUILLONWAVE_DEBUG=1", "TMPDIR=" + temp,
             "QUILLONWAVE_TEST_CONNECT_TO=air.radiotime.com:80:127.0.0.1:" + std::to_string(tunein.port()),
             "LD_PRELOAD=" QW_SLOW_PROGRAM_PRELOAD, "QW_TEST_SLOW_READ_DIR=" + slowDisk,
             "QW_TEST_SLOW_READ_MS=250",
             "QW_TEST_LINGER_AT_EXIT_MS=" + std::to_string(kLingerAtExit.count())},
            programLog));
        ASSERT_TRUE(qwtest::waitUntil([&] { return m_icecast.mountIsLive(mount); }, kStepBound))
            << logs();
        ASSERT_TRUE(qwtest::waitUntil(mainWindowVisible, kStepBound));
        // Both are under way: the program reads the cover, and TuneIn is answering.
        const auto readsCover = [&] {
            std::error_code error;
            for (const auto& fd :
                 std::filesystem::directory_iterator("/proc/" + std::to_string(program.pid()) + "/fd", error))
                if (std::filesystem::read_symlink(fd.path(), error) == cover) return true;
            return false;
        };
        ASSERT_TRUE(qwtest::waitUntil(readsCover, kStepBound)) << logs();
        ASSERT_TRUE(qwtest::waitUntil([&] { return trickled.load() > 0; }, kStepBound))
            << logs();

        const auto asked = std::chrono::steady_clock::now();
        if (c.ending == Ending::Signal) {
            ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
        } else {
            WindowBox icon;
            for (const WindowBox& box : programWindows())
                if (box.width < 64 && box.height < 64) icon = box;
            ASSERT_FALSE(icon.id.empty());
            const WindowBox menu =
                openTrayMenu(std::to_string(icon.x + icon.width / 2), std::to_string(icon.y + icon.height / 2));
            ASSERT_FALSE(menu.id.empty());
            xdotool({"mousemove", std::to_string(menu.x + menu.width / 2),
                     std::to_string(menu.y + menu.height - 12), "click", "1"});
        }
        EXPECT_EQ(program.wait(kStepBound), 0) << program.state() << logs();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, kExitBound + kLingerAtExit);
        const char* home = std::getenv("HOME");
        const std::string reports = home ? qwtest::takeCrashReports(home) : std::string();
        EXPECT_TRUE(reports.empty()) << reports;
        EXPECT_TRUE(qwtest::waitUntil([&] { return !m_icecast.mountIsLive(mount); }, kStepBound));
    }
}

// Noise does not compress: a picture of it takes many reads, each of them slow on the slow disk.
void writeNoisePicture(const std::string& path, int side)
{
    QImage noise(side, side, QImage::Format_RGB32);
    uint32_t seed = 1;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    ASSERT_TRUE(noise.save(QString::fromStdString(path)));
}

// Whether the process has the file open.
bool hasOpen(pid_t pid, const std::string& path)
{
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
    return false;
}

// The program's main window (the largest of its windows).
WindowBox mainWindowBox()
{
    WindowBox main;
    for (const WindowBox& box : programWindows())
        if (box.width * box.height > main.width * main.height) main = box;
    return main;
}

// The RTMP video of a title whose cover lies on a slow disk: while the cover loads, the window answers a
// click on its menu, and the exit (a signal, or File > Exit) ends the program at once and cleanly.
TEST_F(Program, WithRtmpVideoTheWindowAnswersAndExitsWhileACoverLoadsFromASlowDisk)
{
    QW_REQUIRE_NGINX_RTMP();
    enum class Ending { Signal, FileExit };
    struct Case {
        const char* name;
        Ending ending;
    };
    // Each read of the cover takes this long: its load (about 30 reads) lasts far beyond both bounds, and
    // so would a window that waited for it. The bounds leave room for a starved sanitized program.
    constexpr auto kReadMs = 400;
    constexpr auto kClickBound = 3s;
    constexpr auto kExitBound = 5s;
    for (const Case c : {Case{"SIGTERM", Ending::Signal}, Case{"File > Exit", Ending::FileExit}}) {
        SCOPED_TRACE(c.name);
        qwtest::NginxRtmp nginx;
        ASSERT_TRUE(nginx.start()) << nginx.log();
        qwtest::TempDir work;
        const std::string slowDisk = work.file("slow");
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(slowDisk)));
        const std::string cover = slowDisk + "/cover.png";
        writeNoisePicture(cover, 800);

        kestrelux::AppConfig config;
        kestrelux::ServerProfile server;
        server.id = "51d0ca7e0001";
        server.name = "Local Video";
        server.type = kestrelux::ServerType::Rtmp;
        server.url = "rtmp://127.0.0.1:" + std::to_string(nginx.port()) + "/live";
        server.format = "aac";
        server.sampleRate = 44100;
        server.autoConnect = true;
        config.servers = {server};
        config.checkForUpdates = false;
        const std::string nowPlaying = work.file("nowplaying.txt");
        config.metadata.source = "file";
        config.metadata.filePath = nowPlaying;
        config.metadata.filePattern.clear();
        config.metadata.settleMs = 0;
        QString error;
        ASSERT_TRUE(kestrelux::ConfigStore::save(kestrelux::ConfigStore::defaultPath(), config, error))
            << error.toStdString();
        std::string why;
        ASSERT_TRUE(kestrelux::writeCredential(kestrelux::streamKeyTarget(server), "slow-cover", why)) << why;

        const std::string programLog = work.file("program.log");
        qwtest::PeerProcess program;
        ASSERT_TRUE(program.start({QW_PROGRAM},
                                  {"KESTRELUX_TEST_AUDIO=demo", "LD_PRELOAD=" QW_SLOW_PROGRAM_PRELOAD,
                                   "QW_TEST_SLOW_READ_DIR=" + slowDisk,
                                   "QW_TEST_SLOW_READ_MS=" + std::to_string(kReadMs)},
                                  programLog));
        ASSERT_TRUE(qwtest::waitUntil(mainWindowVisible, kStepBound)) << qwtest::readFile(programLog);
        // On air with video, then the title with its cover.
        ASSERT_TRUE(qwtest::waitUntil(
            [&] { return QFileInfo(QString::fromStdString(nginx.recording("slow-cover"))).size() > 0; },
            kStepBound))
            << qwtest::readFile(programLog) << nginx.log();
        qwtest::writeFile(nowPlaying, "ARTIST=The Owls\r\nTITLE=Night Flight\r\nCOVER=" + cover + "\r\n");
        ASSERT_TRUE(qwtest::waitUntil([&] { return hasOpen(program.pid(), cover); }, kStepBound))
            << qwtest::readFile(programLog);

        // While the cover loads: a signal, or a click on File in the menu bar, which opens its menu.
        WindowBox menu;
        if (c.ending == Ending::FileExit) {
            const WindowBox window = mainWindowBox();
            ASSERT_FALSE(window.id.empty());
            std::set<std::string> before;
            for (const WindowBox& box : programWindows())
                before.insert(box.id);
            const auto clicked = std::chrono::steady_clock::now();
            xdotool(
                {"mousemove", std::to_string(window.x + 20), std::to_string(window.y + 10), "click", "1"});
            ASSERT_TRUE(qwtest::waitUntil(
                [&] {
                    for (const WindowBox& box : programWindows())
                        if (!before.count(box.id) && box.height > 40) menu = box;
                    return !menu.id.empty();
                },
                kStepBound));
            const auto answered = std::chrono::steady_clock::now() - clicked;
            EXPECT_LT(answered, kClickBound);
            std::cout << c.name << ": the menu opened after "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(answered).count() << " ms\n";
        }
        EXPECT_TRUE(hasOpen(program.pid(), cover)) << "the cover had loaded already";

        const auto asked = std::chrono::steady_clock::now();
        if (c.ending == Ending::Signal) {
            ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
        } else {
            // Exit, the File menu's last entry.
            xdotool({"mousemove", std::to_string(menu.x + menu.width / 2),
                     std::to_string(menu.y + menu.height - 12), "click", "1"});
        }
        EXPECT_EQ(program.wait(kStepBound), 0) << program.state() << qwtest::readFile(programLog);
        const auto ended = std::chrono::steady_clock::now() - asked;
        EXPECT_LT(ended, kExitBound);
        std::cout << c.name << ": ended after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(ended).count() << " ms\n";
        const char* home = std::getenv("HOME");
        const std::string reports = home ? qwtest::takeCrashReports(home) : std::string();
        EXPECT_TRUE(reports.empty()) << reports;
    }
}

// An exit while File > Import reads a file from a disk that holds each read far longer than the bound:
// the read is given up and the program ends at once.
TEST_F(Program, AnExitDuringTheImportOfAFileOnASlowDiskEndsAtOnce)
{
    constexpr auto kReadMs = 20000;
    constexpr auto kExitBound = 5s;  // room for a starved sanitized program, far below one read
    qwtest::TempDir work;
    const std::string slowDisk = work.file("slow");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(slowDisk)));
    const std::string settings = slowDisk + "/buttrc";
    qwtest::writeFile(settings, "[main]\nserver=Studio\n[Studio]\naddress=127.0.0.1\nport=8000\npassword=p\n"
                                "type=0\nmount=/live\n");
    kestrelux::AppConfig config;
    config.checkForUpdates = false;
    QString error;
    ASSERT_TRUE(kestrelux::ConfigStore::save(kestrelux::ConfigStore::defaultPath(), config, error))
        << error.toStdString();
    const std::string programLog = work.file("program.log");
    qwtest::PeerProcess program;
    ASSERT_TRUE(program.start({QW_PROGRAM},
                              {"KESTRELUX_TEST_AUDIO=demo", "LD_PRELOAD=" QW_SLOW_PROGRAM_PRELOAD,
                               "QW_TEST_SLOW_READ_DIR=" + slowDisk,
                               "QW_TEST_SLOW_READ_MS=" + std::to_string(kReadMs)},
                              programLog));
    ASSERT_TRUE(qwtest::waitUntil(mainWindowVisible, kStepBound)) << qwtest::readFile(programLog);

    // File > Import..., butt (the first program) and Choose file..., then the file's path.
    const WindowBox window = mainWindowBox();
    xdotool({"windowfocus", "--sync", window.id});
    xdotool({"key", "alt+f", "i"});
    const auto windowNamed = [](const std::string& name) {
        const auto [code, ids] =
            qwtest::runCommand({"xdotool", "search", "--onlyvisible", "--name", name}, kStepBound);
        return code == 0 && !ids.empty();
    };
    ASSERT_TRUE(qwtest::waitUntil([&] { return windowNamed("^Import settings$"); }, kStepBound));
    xdotool({"key", "Return"});
    ASSERT_TRUE(qwtest::waitUntil([&] { return windowNamed("^Import from butt$"); }, kStepBound));
    xdotool({"type", "--delay", "20", settings});
    xdotool({"key", "Return"});
    ASSERT_TRUE(qwtest::waitUntil([&] { return hasOpen(program.pid(), settings); }, kStepBound))
        << qwtest::readFile(programLog);

    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.wait(kStepBound), 0) << program.state() << qwtest::readFile(programLog);
    const auto ended = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(ended, kExitBound);
    std::cout << "Import: ended after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(ended).count() << " ms\n";
    const char* home = std::getenv("HOME");
    const std::string reports = home ? qwtest::takeCrashReports(home) : std::string();
    EXPECT_TRUE(reports.empty()) << reports;
}

}  // namespace
