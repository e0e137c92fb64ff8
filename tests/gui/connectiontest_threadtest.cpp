#include "gui/common/oneoffthreads.h"
#include "gui/settings/connectiontest.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/support/scriptedserver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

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

}  // namespace
