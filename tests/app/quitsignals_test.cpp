// Quit signals reach the event loop as a call there; the process goes on until the program ends itself.
#include "app/quitsignals.h"
#include "tests/app/appapplicationenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using kestrelux::QuitSignals;

void (*handlerOf(int signal))(int)
{
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

// How a process with this one's signal actions ends when the signal comes: "exit 0" when it goes on to
// its own end, else the signal that ended it. The child does only what is safe after a fork.
std::string endAfter(int signal)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::raise(signal);
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return "no child";
    if (WIFSIGNALED(status)) return "killed by " + QuitSignals::name(WTERMSIG(status)).toStdString();
    return "exit " + std::to_string(WEXITSTATUS(status));
}

// Sets one signal's action for the test's lifetime; the process gets its own back after.
class SignalAction {
public:
    SignalAction(int signal, void (*handler)(int)) : m_signal(signal)
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        m_set = ::sigaction(signal, &action, &m_previous) == 0;
    }
    ~SignalAction()
    {
        if (m_set) ::sigaction(m_signal, &m_previous, nullptr);
    }
    SignalAction(const SignalAction&) = delete;
    SignalAction& operator=(const SignalAction&) = delete;
    bool isSet() const { return m_set; }

private:
    int m_signal;
    struct sigaction m_previous {};
    bool m_set = false;
};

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

// Started with a signal ignored (nohup, a service manager): it stays ignored, the others are caught.
TEST(QuitSignals, OneIgnoredAtTheStartStaysIgnored)
{
    for (const int ignored : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(QuitSignals::name(ignored).toStdString());
        const SignalAction ignore(ignored, SIG_IGN);
        ASSERT_TRUE(ignore.isSet());
        std::vector<int> caught;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            if (signal != ignored) caught.push_back(signal);

        std::vector<int> received;
        {
            QuitSignals quitSignals;
            ASSERT_TRUE(quitSignals.isInstalled());
            QObject::connect(&quitSignals, &QuitSignals::received,
                             [&received](int signal) { received.push_back(signal); });
            EXPECT_EQ(handlerOf(ignored), SIG_IGN);
            // The ignored one goes first: had it been caught, its number would come before the others'.
            ASSERT_EQ(::raise(ignored), 0);
            for (const int signal : caught)
                ASSERT_EQ(::raise(signal), 0);
            QElapsedTimer timer;
            timer.start();
            while (received.size() < caught.size() && timer.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        EXPECT_EQ(received, caught);
        EXPECT_EQ(handlerOf(ignored), SIG_IGN);
        for (const int signal : caught)
            EXPECT_EQ(handlerOf(signal), SIG_DFL) << signal;
    }
}

// Once the program ends in order, a further quit signal changes nothing, also after the object is gone
// while the process ends; one ignored at the start (nohup) stays ignored. The handler left behind reports
// nowhere: the numbers of the object's socket pair are free again then, and what takes them next (here a
// new pair) must not get the signal's byte.
TEST(QuitSignals, KeptToTheEndAFurtherSignalLeavesTheEndAsItIs)
{
    for (const int ignored : {0, SIGHUP}) {
        SCOPED_TRACE(ignored == 0 ? "none ignored" : "SIGHUP ignored");
        // Each signal's own action again after the test, whatever the object left.
        const SignalAction term(SIGTERM, SIG_DFL);
        const SignalAction interrupt(SIGINT, SIG_DFL);
        const SignalAction hangup(SIGHUP, ignored == SIGHUP ? SIG_IGN : SIG_DFL);
        ASSERT_TRUE(term.isSet() && interrupt.isSet() && hangup.isSet());

        // The object's pair takes the lowest free numbers, as this one does.
        int probe[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, probe), 0);
        ::close(probe[0]);
        ::close(probe[1]);
        {
            QuitSignals quitSignals;
            ASSERT_TRUE(quitSignals.isInstalled());
            quitSignals.keepCaughtToTheEnd();
        }
        int reused[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, reused), 0);
        const bool sameNumbers = std::set<int>{reused[0], reused[1]} == std::set<int>{probe[0], probe[1]};

        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            EXPECT_EQ(endAfter(signal), "exit 0") << QuitSignals::name(signal).toStdString();
        if (ignored != 0) {
            EXPECT_EQ(handlerOf(ignored), SIG_IGN);
        }
        char byte = 0;
        EXPECT_TRUE(sameNumbers) << "the check below would see nothing";
        EXPECT_EQ(::recv(reused[0], &byte, 1, MSG_DONTWAIT), -1) << "signal number " << int(byte);
        EXPECT_EQ(::recv(reused[1], &byte, 1, MSG_DONTWAIT), -1) << "signal number " << int(byte);
        ::close(reused[0]);
        ::close(reused[1]);
    }
}

}  // namespace
