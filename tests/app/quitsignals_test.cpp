// Quit signals reach the event loop as a call there; the process goes on until the program ends itself.
#include "app/quitsignals.h"
#include "tests/app/appapplicationenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

using kestrelux::QuitSignals;

TEST(QuitSignals, EachReachesTheEventLoopInsteadOfEndingTheProcess)
{
    std::vector<int> received;
    {
        QuitSignals quitSignals;
        ASSERT_TRUE(quitSignals.isInstalled());
        QObject::connect(&quitSignals, &QuitSignals::received,
                         [&received](int signal) { received.push_back(signal); });
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(received.empty()) << "the handler only wakes the loop";
        QElapsedTimer timer;
        timer.start();
        while (received.size() < 3 && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
    EXPECT_EQ(QuitSignals::name(SIGTERM), "SIGTERM");
    EXPECT_EQ(QuitSignals::name(SIGINT), "SIGINT");
    EXPECT_EQ(QuitSignals::name(SIGHUP), "SIGHUP");

    // Gone, it leaves the default actions behind.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action {};
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
    }
}

}  // namespace
