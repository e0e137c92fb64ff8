#include "tests/gui/serverspagefixture.h"
#include "tests/support/tempdir.h"

#include <QElapsedTimer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* kHeldHost = "held.invalid";

// Every lookup of the held name hangs for a minute (the stand-in's default), far longer than the bound
// below, and is noted as it begins. Set before any thread runs: the stand-in reads the environment.
struct HeldName {
    HeldName()
    {
        ::setenv("QW_TEST_HOLD_LOOKUP_NAMES", kHeldHost, 1);
        ::setenv("QW_TEST_HOLD_LOOKUP_NOTE", folder.file("lookups").c_str(), 1);
    }
    bool lookedUp() const
    {
        return qwtest::readFile(folder.file("lookups")).find(kHeldHost) != std::string::npos;
    }
    qwtest::TempDir folder;
};
const HeldName heldName;

// The user closes the dialog while the connection test waits on a name server that does not answer: the
// dialog goes at once, the GUI thread waiting neither for the lookup nor for its thread.
TEST(SettingsDialogLookup, ClosesAtOnceWhileAConnectionTestLooksTheServerUp)
{
    // Far below the hold, with room for the sanitized program on a starved machine.
    constexpr qint64 kCloseBoundMs = 10000;
    kestrelux::AppConfig config;
    config.servers = {qwtest::serverProfile("held1", "Held", "icecast2",
                                            "http://" + std::string(kHeldHost) + ":8000/live.mp3")};
    config.activeServerId = config.servers.front().id;
    qwtest::ServersDialog d(config);
    QTest::keyClicks(d.edit("serverPassword"), QStringLiteral("pw"));
    d.field<QPushButton>("testConnection")->click();
    ASSERT_TRUE(qwtest::processEventsUntil([] { return heldName.lookedUp(); }));

    QElapsedTimer closing;
    closing.start();
    d.dialog->reject();
    d.dialog.reset();
    EXPECT_LT(closing.elapsed(), kCloseBoundMs);
}

}  // namespace
