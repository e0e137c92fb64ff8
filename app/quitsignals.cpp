#include "app/quitsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrelux {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The one piece of process-wide state a signal handler can reach: the socket pair's write end, -1 while
// no QuitSignals object exists. Lock-free, so the handler may read it.
std::atomic<int> g_wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void onQuitSignal(int signal)
{
    const int savedErrno = errno;
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        const auto number = static_cast<unsigned char>(signal);
        // Non-blocking: when the pair is full, the signals before are still waiting to be read.
        [[maybe_unused]] const ssize_t written = ::send(fd, &number, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    errno = savedErrno;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::readPending);
    g_wakeFd.store(m_writeFd);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    // Other threads' system calls go on where they can; the rest already retry on EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kQuitSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0) continue;
        // Ignored by whoever started us (nohup, a service manager): they meant it to pass us by.
        if (previous.sa_handler == SIG_IGN) continue;
        if (::sigaction(signal, &action, nullptr) == 0) m_replaced.emplace_back(signal, previous);
    }
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier) return;
    if (!m_keepCaught)
        for (const auto& [signal, previous] : m_replaced)
            ::sigaction(signal, &previous, nullptr);
    g_wakeFd.store(-1);
    m_notifier.reset();
    ::close(m_readFd);
    ::close(m_writeFd);
}

QString QuitSignals::name(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

void QuitSignals::readPending()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t got = ::recv(m_readFd, numbers, sizeof numbers, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        for (ssize_t i = 0; i < got; ++i)
            emit received(numbers[i]);
    }
}

}  // namespace kestrelux
