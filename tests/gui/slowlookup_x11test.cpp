// The real program streaming to a server whose name a slow name server answers, as a dead first nameserver
// line in resolv.conf makes every lookup take 5 s: the preload answers each lookup of the name with
// 127.0.0.1 after 5.5 s. The stream, its titles and its listener count must all come through.
#include "config/configstore.h"
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "tests/gui/programwindows.h"
#include "tests/support/crashreports.h"
#include "tests/support/icecastserver.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The executable's private X server, HOME and XDG folders come from the environment that
// program_x11test.cpp registers.

constexpr const char* kSlowHost = "radio.slow.invalid";
// Longer than the title exchange's 3 s and the listener poll's 5 s.
constexpr int kLookupMs = 5500;
// A start or a step of the sanitized program on a starved machine; only a fault takes longer.
constexpr auto kStepBound = 300s;

TEST(SlowNameServer, TheStreamItsTitlesAndItsListenerCountComeThrough)
{
    for (const char* program : {"Xvfb", "icecast2", "curl"})
        QW_REQUIRE_PROGRAM(program);
    ASSERT_TRUE(std::getenv("DISPLAY"));
    qwtest::IcecastServer icecast;
    std::string startError;
    ASSERT_TRUE(icecast.start({}, startError)) << startError;

    qwtest::TempDir work;
    const std::string mount = "/slow.mp3";
    kestrelux::AppConfig config;
    kestrelux::ServerProfile server;
    server.id = "5105e0000001";
    server.name = "Slow";
    server.url = "http://" + std::string(kSlowHost) + ":" + std::to_string(icecast.port()) + mount;
    server.autoConnect = true;
    config.servers = {server};
    config.checkForUpdates = false;
    config.listenerFile.enabled = true;
    config.listenerFile.directory = work.path();
    const std::string nowPlaying = work.file("nowplaying.txt");
    config.metadata.source = "file";
    config.metadata.filePath = nowPlaying;
    config.metadata.filePattern.clear();
    config.metadata.settleMs = 500;
    QString error;
    ASSERT_TRUE(kestrelux::ConfigStore::save(kestrelux::ConfigStore::defaultPath(), config, error))
        << error.toStdString();
    std::string why;
    ASSERT_TRUE(
        kestrelux::writeCredential(kestrelux::passwordTarget(server), icecast.options().sourcePassword, why))
        << why;
    qwtest::writeFile(nowPlaying, "ARTIST=The Owls\r\nTITLE=Night Flight\r\n");

    const std::string temp = work.file("tmp");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(temp)));
    const std::string programLog = work.file("program.log");
    const auto logs = [&] {
        return qwtest::readFile(programLog) +
               qwtest::readFile(temp + "/quillonwave-" + std::to_string(::getuid()) +
                                "/quillonwave-debug.log");
    };
    qwtest::PeerProcess program;
    ASSERT_TRUE(program.start({QW_PROGRAM},
                              {"KESTRELUX_TEST_AUDIO=demo", "QUILLONWAVE_DEBUG=1", "TMPDIR=" + temp,
                               "LD_PRELOAD=" QW_SLOW_PROGRAM_PRELOAD,
                               std::string("QW_TEST_SLOW_LOOKUP_NAMES=") + kSlowHost,
                               "QW_TEST_SLOW_LOOKUP_MS=" + std::to_string(kLookupMs)},
                              programLog));
    ASSERT_TRUE(qwtest::waitUntil([&] { return icecast.mountIsLive(mount); }, kStepBound)) << logs();
    EXPECT_TRUE(
        qwtest::waitUntil([&] { return icecast.mountTitle(mount) == "The Owls - Night Flight"; }, kStepBound))
        << icecast.mountTitle(mount) << "\n"
        << logs();

    // The count of a listener reaches listeners.txt through the status page, asked for by name.
    qwtest::PeerProcess listener;
    ASSERT_TRUE(listener.start(
        {"curl", "-s", "-o", "/dev/null", "http://127.0.0.1:" + std::to_string(icecast.port()) + mount}));
    const std::string listenerFile = work.file("listeners.txt");
    EXPECT_TRUE(qwtest::waitUntil([&] { return qwtest::readFile(listenerFile) == "1\r\n"; }, kStepBound))
        << "listeners.txt: " << qwtest::readFile(listenerFile) << logs();
    EXPECT_EQ(logs().find("listeners unknown"), std::string::npos) << logs();
    EXPECT_EQ(logs().find("Title not accepted"), std::string::npos) << logs();

    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.wait(kStepBound), 0) << program.state() << logs();
    listener.stop();
    const char* home = std::getenv("HOME");
    const std::string reports = home ? qwtest::takeCrashReports(home) : std::string();
    EXPECT_TRUE(reports.empty()) << reports;
}

}  // namespace
