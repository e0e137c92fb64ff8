#include "gui/common/oneoffthreads.h"
#include "gui/settings/connectiontest.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/support/peerprocess.h"
#include "tests/support/scriptedserver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

namespace {

// Several tests at once, each on its own worker, while the GUI thread keeps handling events; every
// result arrives on the GUI thread.
TEST(ConnectionTestThreads, ResultsReachTheGuiThread)
{
    qwtest::ScriptedServer refusing;
    ASSERT_TRUE(refusing.start([](int fd, std::stop_token) {
        qwtest::readUntil(fd, "\r\n\r\n");
        qwtest::writeAll(fd, "HTTP/1.0 401 Unauthorized\r\n\r\n");
    }));
    constexpr int kTests = 4;
    std::vector<std::optional<kestrelux::gui::ConnectionTestResult>> results(kTests);
    kestrelux::gui::OneOffThreads threads;
    for (int i = 0; i < kTests; ++i) {
        kestrelux::gui::ConnectionTestPlan plan;
        plan.serverType = i == 0 ? 99 : 0;  // 99: a type without sink; 0: Icecast 2
        plan.sink.address.host = "127.0.0.1";
        plan.sink.address.port = refusing.port();
        plan.sink.address.path = "/live.mp3";
        plan.sink.address.user = "source";
        plan.sink.address.password = "secret";
        plan.sink.connectTimeoutMs = 5000;
        plan.sink.sendTimeoutMs = 5000;
        kestrelux::gui::startConnectionTest(threads, plan, [&results, i](const auto& result) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            results[static_cast<size_t>(i)] = result;
        });
        EXPECT_TRUE(plan.sink.address.password.empty());  // the caller's copy is wiped
    }
    QElapsedTimer timer;
    timer.start();
    const auto allDone = [&] {
        for (const auto& result : results)
            if (!result) return false;
        return true;
    };
    while (!allDone() && timer.elapsed() < 60000)  // only bounds a failure
        QTest::qWait(10);
    ASSERT_TRUE(allDone());
    EXPECT_EQ(results[0]->kind, kestrelux::SinkFailureKind::Other);
    for (int i = 1; i < kTests; ++i)
        EXPECT_EQ(results[static_cast<size_t>(i)]->kind, kestrelux::SinkFailureKind::CredentialsRejected)
            << i;
}

// The settings dialog closes while a test waits on a server that took the connection and says nothing:
// its threads give the login up and are joined at once, long before the login's own time-outs, and
// nothing reports back.
TEST(ConnectionTestThreads, TheOwnersEndGivesAHeldLoginUp)
{
    std::atomic<bool> clientLeft{false};
    qwtest::ScriptedServer holding;
    ASSERT_TRUE(holding.start([&clientLeft](int fd, std::stop_token) {
        qwtest::readUntil(fd, "\r\n\r\n");  // the login, never answered
        qwtest::readUntil(fd, "\n\n\n\n");    // nothing more comes: returns when the client goes
        clientLeft = true;
    }));
    bool reported = false;
    {
        kestrelux::gui::OneOffThreads threads;
        kestrelux::gui::ConnectionTestPlan plan;
        plan.serverType = 0;  // Icecast 2
        plan.sink.address.host = "127.0.0.1";
        plan.sink.address.port = holding.port();
        plan.sink.address.path = "/live.mp3";
        plan.sink.address.user = "source";
        plan.sink.address.password = "secret";
        // Only a given-up login ends before the test's own bound.
        plan.sink.connectTimeoutMs = 3'600'000;
        plan.sink.sendTimeoutMs = 3'600'000;
        kestrelux::gui::startConnectionTest(threads, plan, [&reported](const auto&) { reported = true; });
        ASSERT_TRUE(qwtest::waitUntil([&] { return holding.connectionsAccepted() > 0; }, std::chrono::seconds(60)));
    }
    EXPECT_TRUE(qwtest::waitUntil([&] { return clientLeft.load(); }, std::chrono::seconds(60)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(reported);
}

}  // namespace
