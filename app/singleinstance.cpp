#include "app/singleinstance.h"

#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace kestrelux {

namespace {

constexpr char kShowRequest[] = "show\n";
// The answer of one that took the request; one that is ending drops it unanswered.
constexpr char kShownAnswer[] = "shown\n";
constexpr int kRequestBytes = 64;
constexpr int kAskTimeoutMs = 3000;

// Time since the call, for the waits of a start.
std::function<std::chrono::milliseconds()> clockFromNow()
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    return [start] { return duration_cast<milliseconds>(steady_clock::now() - start); };
}

// Nothing else to do before the window exists: the program waits for the previous one.
void sleepFor(std::chrono::milliseconds pause)
{
    ::usleep(static_cast<useconds_t>(pause.count() * 1000));
}

QString safeForFileName(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const bool safe = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                          c == QLatin1Char('-');
        out += safe ? c : QLatin1Char('_');
    }
    return out;
}

}  // namespace

QString singleInstanceName(const QString& user, const QString& display)
{
    return QStringLiteral("Quillonwave-single-%1-%2").arg(safeForFileName(user), safeForFileName(display));
}

QString displayKey(const QString& x11Display, const QString& waylandDisplay)
{
    if (!x11Display.isEmpty()) {
        const qsizetype colon = x11Display.lastIndexOf(QLatin1Char(':'));
        QString host = colon > 0 ? x11Display.left(colon) : QString();
        if (host == QLatin1String("unix")) host.clear();
        QString number = x11Display.mid(colon + 1);
        const qsizetype dot = number.indexOf(QLatin1Char('.'));
        if (dot >= 0) number.truncate(dot);
        return host.isEmpty() ? number : host + QLatin1Char('_') + number;
    }
    return waylandDisplay.isEmpty() ? QStringLiteral("none") : waylandDisplay;
}

QString defaultSingleInstancePath()
{
    // The runtime folder belongs to the user alone (Qt makes one with mode 0700 when the session has
    // none); the user id in the name keeps users apart even where that folder is shared.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') +
           singleInstanceName(QString::number(::getuid()),
                              displayKey(QString::fromLocal8Bit(qgetenv("DISPLAY")),
                                         QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY"))));
}

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(defaultSingleInstancePath(), parent) {}

SingleInstance::SingleInstance(const QString& basePath, QObject* parent)
    : QObject(parent), m_basePath(basePath)
{}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire(Wait wait)
{
    return acquire(wait, clockFromNow(), sleepFor);
}

bool SingleInstance::acquire(Wait wait, const std::function<std::chrono::milliseconds()>& now,
                             const std::function<void(std::chrono::milliseconds)>& pause)
{
    const std::chrono::milliseconds start = now();
    for (;;) {
        if (takeLock()) return true;
        if (wait == Wait::No || now() - start >= kRestartWait) return false;
        pause(kPollInterval);
    }
}

SingleInstance::Start SingleInstance::acquireOrHandOver()
{
    return acquireOrHandOver(clockFromNow(), sleepFor);
}

SingleInstance::Start
SingleInstance::acquireOrHandOver(const std::function<std::chrono::milliseconds()>& now,
                                  const std::function<void(std::chrono::milliseconds)>& pause)
{
    const std::chrono::milliseconds start = now();
    for (;;) {
        if (takeLock()) return Start::Alone;
        // A holder that takes no requests is ending (its window would never come back) or has not begun
        // to listen yet: its lock is free soon, or it answers soon.
        if (askRunningInstanceToShow()) return Start::HandedOver;
        if (now() - start >= kRestartWait) return Start::NoAnswer;
        pause(kPollInterval);
    }
}

SingleInstance::Start SingleInstance::acquireAfterRestart()
{
    return acquireAfterRestart(clockFromNow(), sleepFor);
}

SingleInstance::Start
SingleInstance::acquireAfterRestart(const std::function<std::chrono::milliseconds()>& now,
                                    const std::function<void(std::chrono::milliseconds)>& pause)
{
    if (acquire(Wait::ForPrevious, now, pause)) return Start::Alone;
    return askRunningInstanceToShow() ? Start::HandedOver : Start::NoAnswer;
}

bool SingleInstance::takeLock()
{
    if (!m_lock) {
        m_lock = std::make_unique<QLockFile>(lockPath());
        // The lock stays ours however long the program runs; a dead holder is noticed by its process id.
        m_lock->setStaleLockTime(0);
    }
    if (m_lock->tryLock(0)) return true;
    return m_lock->error() != QLockFile::LockFailedError;  // no lock possible: go on alone
}

bool SingleInstance::listen()
{
    if (m_stopped) return false;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by an instance that died; the lock says that no one else listens on it.
    QLocalServer::removeServer(serverPath());
    if (!m_server->listen(serverPath())) return false;
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* const socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
            readRequest(socket);
        }
    });
    return true;
}

void SingleInstance::stopListening()
{
    m_stopped = true;
    if (!m_server) return;
    // Closing removes the socket file, so a later start finds no one at once instead of a queue that
    // is never read.
    m_server->close();
    // Connections taken already are the server's children; their requests are not answered.
    for (QLocalSocket* const socket : m_server->findChildren<QLocalSocket*>())
        socket->abort();
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    if (m_stopped) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine() && socket->bytesAvailable() < kRequestBytes) return;
    const QByteArray request = socket->readLine(kRequestBytes);
    const bool show = request == kShowRequest;
    if (show) socket->write(kShownAnswer);
    // Leaves once the answer is out.
    socket->disconnectFromServer();
    if (show) emit showRequested();
}

bool SingleInstance::askRunningInstanceToShow()
{
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(kAskTimeoutMs)) return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(kAskTimeoutMs)) return false;
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState)
        if (!socket.waitForReadyRead(kAskTimeoutMs)) break;
    return socket.readLine(kRequestBytes) == kShownAnswer;
}

}  // namespace kestrelux
