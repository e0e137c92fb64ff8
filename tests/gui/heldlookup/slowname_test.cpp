#include "tests/gui/serverspagefixture.h"
#include "tests/support/icecastserver.h"
#include "tests/support/peerprocess.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* kSlowHost = "slow.invalid";
// Longer than the connection test's 5 s time-out, as a dead first nameserver line makes it.
constexpr const char* kLookupMs = "6000";

// Set before any thread runs: the stand-in reads the environment.
struct SlowName {
    SlowName()
    {
        ::setenv("QW_TEST_SLOW_LOOKUP_NAMES", kSlowHost, 1);
        ::setenv("QW_TEST_SLOW_LOOKUP_MS", kLookupMs, 1);
    }
};
const SlowName slowName;

// The test's time-out is for the server: a name server that answers later does not make a working
// server look misspelt.
TEST(SettingsDialogLookup, AConnectionTestThroughASlowNameServerWorks)
{
    QW_REQUIRE_PROGRAM("icecast2");
    qwtest::IcecastServer server;
    std::string error;
    ASSERT_TRUE(server.start({}, error)) << error;
    kestrelux::AppConfig config;
    config.servers = {qwtest::serverProfile("slow1", "Slow", "icecast2",
                                            "http://" + std::string(kSlowHost) + ":" +
                                                std::to_string(server.port()) + "/live.mp3")};
    config.activeServerId = config.servers.front().id;
    qwtest::ServersDialog d(config);
    QTest::keyClicks(d.edit("serverPassword"), QString::fromStdString(server.options().sourcePassword));
    auto* button = d.field<QPushButton>("testConnection");
    button->click();
    ASSERT_FALSE(button->isEnabled());
    // bounds a hung test only
    ASSERT_TRUE(qwtest::processEventsUntil([&] { return button->isEnabled(); }, 120000));
    const QLabel* label = d.field<QLabel>("testResult");
    EXPECT_EQ(label->text(), QStringLiteral("Connection works. You can go on air."))
        << label->text().toStdString();
}

}  // namespace
