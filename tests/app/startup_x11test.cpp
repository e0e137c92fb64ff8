#include "app/singleinstance.h"
#include "app/updatechecker.h"
#include "config/configstore.h"
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "config/filecredentialstore.h"

#include "tests/support/crashreports.h"
#include "tests/support/httpsstandin.h"
#include "tests/support/peerprocess.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/tempdir.h"
#include "tests/support/testca.h"
#include "tests/support/xvfbserver.h"

#include <QScopeGuard>
#include <QString>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::string currentDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr ? display : "";
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// A user's session: own HOME and XDG folders, shared by every program started in one test.
class Session {
public:
    Session()
    {
        for (const char* name : {"config", "data", "cache", "runtime"})
            ::mkdir(m_home.file(name).c_str(), 0700);
    }

    std::vector<std::string> environment(const std::string& display) const
    {
        return {"DISPLAY=" + display, "HOME=" + m_home.path(), "XDG_CONFIG_HOME=" + m_home.file("config"),
                "XDG_DATA_HOME=" + m_home.file("data"), "XDG_CACHE_HOME=" + m_home.file("cache"),
                "XDG_RUNTIME_DIR=" + m_home.file("runtime"), "QT_QPA_PLATFORM=xcb",
                // No StatusNotifier host: the tray is the X one that trayer offers, or none.
                "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    }

    // The socket on which the instance of this display listens once it is up.
    std::string serverPath(const std::string& display) const
    {
        const QString name = kestrelux::singleInstanceName(
            QString::number(::getuid()), kestrelux::displayKey(QString::fromStdString(display), {}));
        return m_home.file("runtime") + "/" + name.toStdString();
    }

    // launcher: a program that runs ours in its own place, such as nohup.
    bool start(qwtest::PeerProcess& process, const std::string& display,
               const std::vector<std::string>& arguments,
               const std::vector<std::string>& extraEnvironment = {},
               const std::vector<std::string>& launcher = {})
    {
        std::vector<std::string> argv = launcher;
        argv.push_back(QW_PROGRAM);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env = environment(display);
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        return process.start(argv, env, m_home.file("program-" + std::to_string(m_started++) + ".log"));
    }

    std::string file(const std::string& name) const { return m_home.file(name); }
    // For the failure output: the crash reports the programs of this session wrote, kept elsewhere.
    std::string crashReports() const { return qwtest::takeCrashReports(m_home.path()); }

private:
    qwtest::TempDir m_home;
    int m_started = 0;
};

std::vector<std::string> x11(const std::string& display, std::vector<std::string> argv)
{
    const auto [code, output] = qwtest::runCommand(argv, 30s, {"DISPLAY=" + display});
    return code == 0 ? lines(output) : std::vector<std::string>{};
}

struct WindowState {
    bool viewable = false;
    int width = 0;
};

WindowState windowState(const std::string& display, const std::string& id)
{
    WindowState state;
    for (const std::string& line : x11(display, {"xwininfo", "-id", id})) {
        if (line.find("Map State: IsViewable") != std::string::npos) state.viewable = true;
        const size_t width = line.find("Width: ");
        if (width != std::string::npos) state.width = std::atoi(line.c_str() + width + 7);
    }
    return state;
}

// The mapped main windows titled "Quillonwave" (the tray icon, a small window of the same title, is
// not one).
std::vector<std::string> mainWindows(const std::string& display)
{
    std::vector<std::string> out;
    for (const std::string& id : x11(display, {"xdotool", "search", "--name", "^Quillonwave$"})) {
        const WindowState state = windowState(display, id);
        if (state.viewable && state.width >= 100) out.push_back(id);
    }
    return out;
}

// True when the process has a small mapped window: its tray icon, embedded in the tray.
bool hasTrayIcon(const std::string& display, pid_t pid)
{
    for (const std::string& id : x11(display, {"xdotool", "search", "--pid", std::to_string(pid)})) {
        const WindowState state = windowState(display, id);
        if (state.viewable && state.width > 0 && state.width < 100) return true;
    }
    return false;
}

struct WindowBox {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};

// The program's visible windows (the main window, its menus) and where they are.
std::vector<WindowBox> programWindows(const std::string& display)
{
    std::vector<WindowBox> boxes;
    for (const std::string& id : x11(display, {"xdotool", "search", "--onlyvisible", "--class", "quillonwave"})) {
        std::map<std::string, int> values;
        for (const std::string& line : x11(display, {"xdotool", "getwindowgeometry", "--shell", id})) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        }
        boxes.push_back({id, values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]});
    }
    return boxes;
}

void click(const std::string& display, int x, int y)
{
    x11(display, {"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

// File > Exit with the mouse: the menu bar's first entry, then the menu's last.
bool chooseFileExit(const std::string& display, const std::string& window)
{
    std::set<std::string> before;
    WindowBox main;
    for (const WindowBox& box : programWindows(display)) {
        before.insert(box.id);
        if (box.id == window) main = box;
    }
    if (main.id.empty()) return false;
    click(display, main.x + 18, main.y + 10);
    WindowBox menu;
    if (!qwtest::waitUntil(
            [&] {
                for (const WindowBox& box : programWindows(display))
                    if (!before.count(box.id) && box.height > 40) menu = box;
                return !menu.id.empty();
            },
            120s))
        return false;
    click(display, menu.x + menu.width / 2, menu.y + menu.height - 12);
    return true;
}

pid_t windowPid(const std::string& display, const std::string& id)
{
    const std::vector<std::string> out = x11(display, {"xdotool", "getwindowpid", id});
    return out.empty() ? -1 : static_cast<pid_t>(std::atoi(out.front().c_str()));
}

std::string focusedWindow(const std::string& display)
{
    const std::vector<std::string> out = x11(display, {"xdotool", "getwindowfocus"});
    return out.empty() ? std::string() : out.front();
}

bool exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// True while the process's main thread sleeps between two tries of the lock.
bool sleepingInPoll(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    in >> number;
    return number == SYS_clock_nanosleep || number == SYS_nanosleep;
}

// The threads of the process that are in a send just now.
std::set<std::string> threadsInASend(pid_t pid)
{
    std::set<std::string> out;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "syscall");
        long number = -1;
        in >> number;
        if (number == SYS_sendto) out.insert(task.path().filename().string());
    }
    return out;
}

bool hasMainWindow(const std::string& display, pid_t pid)
{
    for (const std::string& id : mainWindows(display))
        if (windowPid(display, id) == pid) return true;
    return false;
}

// An Icecast server that takes the login and then reads nothing more.
void stopReadingAfterTheLogin(int fd, std::stop_token stop)
{
    qwtest::readUntil(fd, "\r\n\r\n");
    qwtest::writeAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
    qwtest::holdUntilStopped(stop);
}

// The session's settings: one server, to which the program streams as soon as it starts.
void streamOnStart(const Session& session, uint16_t port)
{
    kestrelux::AppConfig config;
    kestrelux::ServerProfile server;
    server.id = "5e7e00000001";
    server.name = "Stopped reading";
    server.url = "http://127.0.0.1:" + std::to_string(port) + "/live";
    server.autoConnect = true;
    server.bitrateKbps = 320;  // fills the connection's buffers soonest
    config.servers = {server};
    config.checkForUpdates = false;
    QString error;
    ASSERT_TRUE(kestrelux::ConfigStore::save(
        QString::fromStdString(session.file("config") + "/Quillonwave/Quillonwave/config.json"), config,
        error))
        << error.toStdString();
    kestrelux::FileCredentialStore credentials(session.file("data") + "/Quillonwave/Quillonwave");
    std::string why;
    ASSERT_TRUE(kestrelux::writeCredential(credentials, kestrelux::passwordTarget(server), "secret", why))
        << why;
}

// An X system tray; ready once it owns the tray selection of screen 0.
class Tray {
public:
    bool start(const std::string& display)
    {
        if (!m_process.start({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request"},
                             {"DISPLAY=" + display}))
            return false;
        return qwtest::waitUntil([&] { return m_process.running() && ownsSelection(display); }, 30s);
    }

private:
    static bool ownsSelection(const std::string& display)
    {
        xcb_connection_t* const connection = xcb_connect(display.c_str(), nullptr);
        bool owned = false;
        if (xcb_connection_has_error(connection) == 0) {
            const char name[] = "_NET_SYSTEM_TRAY_S0";
            xcb_intern_atom_reply_t* const atom = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name), nullptr);
            if (atom != nullptr) {
                xcb_get_selection_owner_reply_t* const owner = xcb_get_selection_owner_reply(
                    connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
                owned = owner != nullptr && owner->owner != XCB_NONE;
                std::free(owner);
            }
            std::free(atom);
        }
        xcb_disconnect(connection);
        return owned;
    }

    qwtest::PeerProcess m_process;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("Xvfb");
        QW_REQUIRE_PROGRAM("xdotool");
        QW_REQUIRE_PROGRAM("xwininfo");
        m_display = currentDisplay();
        ASSERT_FALSE(m_display.empty());
    }

    void TearDown() override
    {
        const std::string reports = m_session.crashReports();
        EXPECT_TRUE(reports.empty()) << reports;
    }

    std::string m_display;
    Session m_session;
};

TEST_F(StartupTest, AutostartStaysInTheTrayOnlyWhenThereIsOne)
{
    QW_REQUIRE_PROGRAM("trayer");
    for (const bool withTray : {true, false}) {
        SCOPED_TRACE(withTray ? "with a tray" : "without a tray");
        Tray tray;
        if (withTray) {
            ASSERT_TRUE(tray.start(m_display));
        }
        qwtest::PeerProcess program;
        ASSERT_TRUE(m_session.start(program, m_display, {"--autostart"}));
        if (withTray) {
            // The icon is embedded after the window was (not) shown.
            ASSERT_TRUE(qwtest::waitUntil([&] { return hasTrayIcon(m_display, program.pid()); }, 60s))
                << program.state();
            EXPECT_TRUE(mainWindows(m_display).empty());
        } else {
            ASSERT_TRUE(qwtest::waitUntil([&] { return mainWindows(m_display).size() == 1; }, 60s))
                << program.state();
            EXPECT_EQ(windowPid(m_display, mainWindows(m_display).front()), program.pid());
        }
        program.stop();
    }
}

TEST_F(StartupTest, ASecondStartShowsTheFirstWindowAndEnds)
{
    QW_REQUIRE_PROGRAM("trayer");
    Tray tray;
    ASSERT_TRUE(tray.start(m_display));
    qwtest::PeerProcess first;
    ASSERT_TRUE(m_session.start(first, m_display, {"--autostart"}));
    ASSERT_TRUE(qwtest::waitUntil([&] { return hasTrayIcon(m_display, first.pid()); }, 60s)) << first.state();
    // The tray may show the icon before the program listens for a second start.
    ASSERT_TRUE(qwtest::waitUntil([&] { return exists(m_session.serverPath(m_display)); }, 60s));
    ASSERT_TRUE(mainWindows(m_display).empty());

    for (int start = 0; start < 2; ++start) {
        qwtest::PeerProcess second;
        ASSERT_TRUE(m_session.start(second, m_display, {}));
        EXPECT_EQ(second.wait(60s), 0) << second.state();
    }

    ASSERT_TRUE(qwtest::waitUntil([&] { return mainWindows(m_display).size() == 1; }, 60s));
    const std::string window = mainWindows(m_display).front();
    EXPECT_EQ(windowPid(m_display, window), first.pid());
    EXPECT_TRUE(qwtest::waitUntil([&] { return focusedWindow(m_display) == window; }, 30s));
    EXPECT_TRUE(first.running());
}

TEST_F(StartupTest, RestartedWaitsForThePreviousInstanceToEnd)
{
    qwtest::PeerProcess previous;
    ASSERT_TRUE(m_session.start(previous, m_display, {}));
    ASSERT_TRUE(qwtest::waitUntil([&] { return mainWindows(m_display).size() == 1; }, 60s))
        << previous.state();

    qwtest::PeerProcess restarted;
    ASSERT_TRUE(m_session.start(restarted, m_display, {"--restarted"}));
    ASSERT_TRUE(
        qwtest::waitUntil([&] { return sleepingInPoll(restarted.pid()) || !restarted.running(); }, 60s));
    ASSERT_TRUE(restarted.running()) << restarted.state();
    EXPECT_EQ(mainWindows(m_display).size(), 1u);

    // Ended without letting go of its lock, as after a crash: the lock is taken over all the same.
    previous.stop();
    ASSERT_TRUE(qwtest::waitUntil(
        [&] {
            const std::vector<std::string> windows = mainWindows(m_display);
            return windows.size() == 1 && windowPid(m_display, windows.front()) == restarted.pid();
        },
        60s))
        << restarted.state();
    EXPECT_TRUE(restarted.running());
}

TEST_F(StartupTest, EachDisplayHasItsOwnInstance)
{
    qwtest::XvfbServer otherServer;
    ASSERT_TRUE(otherServer.start()) << otherServer.error();
    const std::string other = otherServer.display();

    qwtest::PeerProcess here;
    qwtest::PeerProcess there;
    ASSERT_TRUE(m_session.start(here, m_display, {}));
    ASSERT_TRUE(m_session.start(there, other, {}));
    ASSERT_TRUE(qwtest::waitUntil([&] { return mainWindows(m_display).size() == 1; }, 60s)) << here.state();
    ASSERT_TRUE(qwtest::waitUntil([&] { return mainWindows(other).size() == 1; }, 60s)) << there.state();
    EXPECT_EQ(windowPid(m_display, mainWindows(m_display).front()), here.pid());
    EXPECT_EQ(windowPid(other, mainWindows(other).front()), there.pid());
    EXPECT_NE(m_session.serverPath(m_display), m_session.serverPath(other));

    // A further start on either display finds the instance of its own.
    qwtest::PeerProcess third;
    ASSERT_TRUE(m_session.start(third, other, {}));
    EXPECT_EQ(third.wait(60s), 0) << third.state();
    EXPECT_TRUE(here.running());
    EXPECT_TRUE(there.running());
    EXPECT_EQ(mainWindows(other).size(), 1u);
}

// What is put in place of the password file must neither hold the start nor go unsaid: the window comes
// up, answers, and its log names the file, the reason and what to do (the debug log mirrors the log view).
TEST_F(StartupTest, ThePasswordFileRefusedAtStartIsNamedAndTheWindowAnswers)
{
    struct Case {
        const char* planted;
        const char* line;  // after the file's path
    };
    const Case cases[] = {
        {"a FIFO that nobody writes",
         " is not a regular file. Delete it and enter the passwords again in Settings."},
        {"a link", " is a link, and links are not followed. Put the file itself in its place, or delete the "
                   "link and enter the passwords again in Settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planted);
        Session session;
        const std::string folder = session.file("data") + "/Quillonwave/Quillonwave";
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/credentials";
        if (std::string(c.planted) == "a link") {
            {
                std::ofstream(session.file("elsewhere")) << "Quillonwave credentials 1\n";
            }
            ASSERT_EQ(::symlink(session.file("elsewhere").c_str(), path.c_str()), 0);
        } else {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        const std::string temp = session.file("tmp");
        ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);

        qwtest::PeerProcess program;
        ASSERT_TRUE(session.start(program, m_display, {}, {"QUILLONWAVE_DEBUG=1", "TMPDIR=" + temp}));
        // A start held by the file never ends; a sanitized start on a starved machine took over a minute.
        ASSERT_TRUE(qwtest::waitUntil([&] { return mainWindows(m_display).size() == 1; }, 300s))
            << program.state();
        const std::string debugLog =
            temp + "/quillonwave-" + std::to_string(::getuid()) + "/quillonwave-debug.log";
        const std::string line = " LOG Saved passwords not read: " + path + c.line + "\n";
        std::string logged;
        EXPECT_TRUE(qwtest::waitUntil(
            [&] {
                logged = qwtest::readFile(debugLog);
                return logged.find(line) != std::string::npos;
            },
            120s))
            << logged;

        // The event loop runs: a termination signal ends the program as File > Exit does.
        ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
        EXPECT_EQ(program.wait(300s), 0) << program.state() << session.crashReports();
        const std::string reports = session.crashReports();
        EXPECT_TRUE(reports.empty()) << reports;
    }
}

// The update check waits on a host that keeps its answer coming a byte at a time, so that no time-out
// of the request's own ends it for 30 s (or lets go just as the program is told to end). Exit and a
// termination signal end the program at once and cleanly: the check is given up and its thread joined
// before anything it uses is gone. The end of exit() is made longer, so that a thread left running would
// meet the torn-down program every time.
TEST_F(StartupTest, AnExitWhileTheUpdateCheckWaitsOnTheHostEndsAtOnceAndCleanly)
{
    QW_REQUIRE_PROGRAM("openssl");
    enum class Ending { Signal, FileExit };
    struct Case {
        const char* name;
        Ending ending;
        bool letGo;  // the host closes the connection as the exit begins
    };
    const Case cases[] = {
        {"SIGTERM while held", Ending::Signal, false},
        {"SIGTERM as the host lets go", Ending::Signal, true},
        {"File > Exit while held", Ending::FileExit, false},
        {"File > Exit as the host lets go", Ending::FileExit, true},
    };
    // A third of the 30 s that the request may take: only a cancel reaches it.
    constexpr auto kExitBound = 9s;
    qwtest::TestCa ca;
    ASSERT_TRUE(ca.ok()) << ca.error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        qwtest::HttpsStandIn host;
        ASSERT_TRUE(host.start(ca, {QW_UPDATE_HOST}));
        host.on(QW_UPDATE_HOST, kestrelux::gui::manifestPath(),
                {qwtest::HttpsStandIn::Reply::trickling(1 << 20, "application/json")});
        qwtest::PeerProcess program;
        ASSERT_TRUE(session.start(
            program, m_display, {},
            {"QUILLONWAVE_TEST_CONNECT_TO=" QW_UPDATE_HOST ":443:127.0.0.1:" + std::to_string(host.port()),
             "SSL_CERT_FILE=" + ca.caFile(), "LD_PRELOAD=" QW_SLOW_PROGRAM_PRELOAD,
             "QW_TEST_LINGER_AT_EXIT_MS=1500"}));
        ASSERT_TRUE(qwtest::waitUntil([&] { return mainWindows(m_display).size() == 1; }, 300s))
            << program.state();
        // The first check starts 12 s after the window.
        ASSERT_TRUE(qwtest::waitUntil([&] { return !host.requests().empty(); }, 300s)) << program.state();

        const auto asked = std::chrono::steady_clock::now();
        if (c.ending == Ending::Signal) {
            ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
        } else {
            ASSERT_TRUE(chooseFileExit(m_display, mainWindows(m_display).front())) << program.state();
        }
        if (c.letGo) host.stop();
        EXPECT_EQ(program.wait(300s), 0) << program.state() << session.crashReports();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, kExitBound + 1500ms);
        const std::string reports = session.crashReports();
        EXPECT_TRUE(reports.empty()) << reports;
    }
}

// Started with nohup, the program outlives its terminal: the hangup passes it by, the window still
// answers a second start, and SIGTERM still ends it as File > Exit does.
TEST_F(StartupTest, StartedUnderNohupItOutlivesTheHangup)
{
    QW_REQUIRE_PROGRAM("nohup");
    QW_REQUIRE_PROGRAM("trayer");
    Tray tray;
    ASSERT_TRUE(tray.start(m_display));
    const std::string temp = m_session.file("tmp");
    ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
    const std::string debugLog =
        temp + "/quillonwave-" + std::to_string(::getuid()) + "/quillonwave-debug.log";

    // nohup ignores SIGHUP and becomes the program: same process, so the id is the program's.
    qwtest::PeerProcess program;
    ASSERT_TRUE(m_session.start(program, m_display, {"--autostart"},
                                {"QUILLONWAVE_DEBUG=1", "TMPDIR=" + temp}, {"nohup"}));
    ASSERT_TRUE(qwtest::waitUntil([&] { return hasTrayIcon(m_display, program.pid()); }, 300s))
        << program.state();
    // It listens only after it has set up its signal handling.
    ASSERT_TRUE(qwtest::waitUntil([&] { return exists(m_session.serverPath(m_display)); }, 300s));
    ASSERT_TRUE(mainWindows(m_display).empty());

    ASSERT_EQ(::kill(program.pid(), SIGHUP), 0);
    // A hangup that got through would end the program, and the second start would then run on by itself.
    qwtest::PeerProcess second;
    ASSERT_TRUE(m_session.start(second, m_display, {}));
    ASSERT_TRUE(qwtest::waitUntil([&] { return !second.running() || !program.running(); }, 300s));
    ASSERT_TRUE(program.running()) << program.state() << "\n" << qwtest::readFile(debugLog);
    EXPECT_EQ(second.wait(0s), 0) << second.state();
    ASSERT_TRUE(qwtest::waitUntil([&] { return mainWindows(m_display).size() == 1; }, 300s));
    EXPECT_EQ(windowPid(m_display, mainWindows(m_display).front()), program.pid());

    // The hangup, sent first, would have been taken before SIGTERM: had it been caught, the log would
    // name it; left to its default action, it would have killed the program.
    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.wait(300s), 0) << program.state();
    const std::string logged = qwtest::readFile(debugLog);
    EXPECT_NE(logged.find(" LOG SIGTERM received: "), std::string::npos) << logged;
    EXPECT_EQ(logged.find("SIGHUP received"), std::string::npos) << logged;
}

// A start while the program ends finds no one taking its request: it waits for the lock and opens its own
// window once the first program has gone, and the first never shows its window again. The first's exit
// is held by a server that stopped reading (the outputs' stop bound). In the second case the test also
// stops the first (SIGSTOP) in its exit until the second start has decided, so that the start falls into
// the exit however slow the machine is.
TEST_F(StartupTest, AStartWhileTheProgramEndsOpensItsOwnWindowOnceTheFirstHasGone)
{
    struct Case {
        const char* name;
        bool holdFirst;
    };
    const Case cases[] = {
        {"a second start as the first window goes", false},
        {"the first held in its exit until the second start has decided", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        qwtest::ScriptedServer server;
        // A small receive buffer: the program's sends stop after little audio.
        ASSERT_TRUE(server.start(stopReadingAfterTheLogin, 16, 4096));
        streamOnStart(session, server.port());
        qwtest::PeerProcess first;
        // A failed assertion while it is held must not leave it stopped.
        const auto resumeFirst = qScopeGuard([&first] {
            if (first.running()) ::kill(first.pid(), SIGCONT);
        });
        const std::string temp = session.file("tmp");
        ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
        // The debug log mirrors the window's log: for the failure output.
        const std::string debugLog =
            temp + "/quillonwave-" + std::to_string(::getuid()) + "/quillonwave-debug.log";
        ASSERT_TRUE(session.start(first, m_display, {},
                                  {"KESTRELUX_TEST_AUDIO=demo", "QUILLONWAVE_DEBUG=1", "TMPDIR=" + temp}));
        ASSERT_TRUE(qwtest::waitUntil([&] { return hasMainWindow(m_display, first.pid()); }, 300s))
            << first.state();
        ASSERT_TRUE(qwtest::waitUntil([&] { return exists(session.serverPath(m_display)); }, 300s));
        // Once the output sits in a send (a loopback send that goes through is over long before a second
        // look), its stop holds the exit up to the bound.
        std::set<std::string> sending;
        const auto staysInASend = [&] {
            const std::set<std::string> now = threadsInASend(first.pid());
            const bool same =
                std::any_of(now.begin(), now.end(), [&](const std::string& t) { return sending.count(t); });
            sending = now;
            std::this_thread::sleep_for(100ms);
            return same;
        };
        ASSERT_TRUE(qwtest::waitUntil([&] { return staysInASend() || !first.running(); }, 300s))
            << qwtest::readFile(debugLog);
        ASSERT_TRUE(first.running()) << first.state();

        ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
        ASSERT_TRUE(qwtest::waitUntil([&] { return !hasMainWindow(m_display, first.pid()); }, 300s));
        if (c.holdFirst) {
            ASSERT_EQ(::kill(first.pid(), SIGSTOP), 0);
            ASSERT_TRUE(first.running()) << "the exit was not held: " << first.state();
        }
        qwtest::PeerProcess second;
        ASSERT_TRUE(session.start(second, m_display, {}, {"KESTRELUX_TEST_AUDIO=demo"}));
        if (c.holdFirst) {
            // It waits for the lock, or it handed its request over and ended.
            const bool decided =
                qwtest::waitUntil([&] { return sleepingInPoll(second.pid()) || !second.running(); }, 300s);
            ASSERT_EQ(::kill(first.pid(), SIGCONT), 0);
            ASSERT_TRUE(decided);
            EXPECT_TRUE(second.running())
                << "handed its request to the program that ends: " << second.state();
        }

        bool shownAgain = false;
        ASSERT_TRUE(qwtest::waitUntil(
            [&] {
                shownAgain = shownAgain || hasMainWindow(m_display, first.pid());
                return !first.running();
            },
            300s));
        EXPECT_FALSE(shownAgain);
        EXPECT_EQ(first.wait(0s), 0) << first.state() << qwtest::readFile(debugLog);
        EXPECT_TRUE(qwtest::waitUntil(
            [&] { return hasMainWindow(m_display, second.pid()) || !second.running(); }, 300s));
        EXPECT_TRUE(hasMainWindow(m_display, second.pid())) << second.state() << qwtest::readFile(debugLog);
        EXPECT_TRUE(second.running()) << second.state();
        second.stop();
        const std::string reports = session.crashReports();
        EXPECT_TRUE(reports.empty()) << reports;
    }
}

// A start that finds the program neither letting go of its lock nor answering (stopped here; a slow disk
// can hold its end as long) says so in a box once its wait is over, instead of ending without a window and
// without a word, and ends with a failure when the box is closed.
TEST_F(StartupTest, AStartThatNobodyAnswersSaysSoAndFails)
{
    qwtest::PeerProcess first;
    ASSERT_TRUE(m_session.start(first, m_display, {}));
    ASSERT_TRUE(qwtest::waitUntil([&] { return hasMainWindow(m_display, first.pid()); }, 300s))
        << first.state();
    ASSERT_TRUE(qwtest::waitUntil([&] { return exists(m_session.serverPath(m_display)); }, 300s));
    ASSERT_EQ(::kill(first.pid(), SIGSTOP), 0);
    // A failed assertion while it is stopped must not leave it so.
    const auto resumeFirst = qScopeGuard([&first] {
        if (first.running()) ::kill(first.pid(), SIGCONT);
    });

    const auto started = std::chrono::steady_clock::now();
    qwtest::PeerProcess second;
    ASSERT_TRUE(m_session.start(second, m_display, {}));
    std::string box;
    const bool decided = qwtest::waitUntil(
        [&] {
            for (const std::string& id :
                 x11(m_display, {"xdotool", "search", "--pid", std::to_string(second.pid())}))
                if (windowState(m_display, id).viewable) box = id;
            return !box.empty() || !second.running();
        },
        300s);
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(::kill(first.pid(), SIGCONT), 0);
    ASSERT_TRUE(decided);
    ASSERT_FALSE(box.empty()) << "no box: " << second.state();
    EXPECT_GE(waited, std::chrono::milliseconds(kestrelux::SingleInstance::kRestartWait));
    EXPECT_EQ(x11(m_display, {"xdotool", "getwindowname", box}), std::vector<std::string>{"Quillonwave"});
    EXPECT_TRUE(second.running()) << "the box must wait for the user: " << second.state();

    x11(m_display, {"xdotool", "windowfocus", "--sync", box, "key", "Return"});
    EXPECT_EQ(second.wait(300s), 1) << second.state();
    EXPECT_TRUE(first.running()) << first.state();
    first.stop();
}

// A second quit signal while the program already ends leaves that end as it is: status 0, not the
// signal's. It comes in the last part of the end, after main, which the test makes longer.
TEST_F(StartupTest, ASecondQuitSignalWhileTheProgramEndsLeavesItsStatus)
{
    for (const int again : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(again);
        Session session;
        qwtest::PeerProcess program;
        ASSERT_TRUE(session.start(program, m_display, {},
                                  {"LD_PRELOAD=" QW_SLOW_PROGRAM_PRELOAD, "QW_TEST_LINGER_AT_EXIT_MS=5000"}));
        ASSERT_TRUE(qwtest::waitUntil([&] { return hasMainWindow(m_display, program.pid()); }, 300s))
            << program.state();

        ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
        // The main thread lingers at the end of exit().
        ASSERT_TRUE(
            qwtest::waitUntil([&] { return sleepingInPoll(program.pid()) || !program.running(); }, 300s));
        ASSERT_TRUE(program.running()) << program.state();
        ASSERT_EQ(::kill(program.pid(), again), 0);
        EXPECT_EQ(program.wait(300s), 0) << program.state();
        const std::string reports = session.crashReports();
        EXPECT_TRUE(reports.empty()) << reports;
    }
}

}  // namespace
