#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrelux {

// One running program per user and display. The first start holds a lock file in the per-user
// runtime folder and listens on a local socket beside it; a later start asks it there to show its
// window and ends once it has answered. One that is ending no longer listens: a later start then waits
// for its lock and starts in its place. GUI thread only.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRestartWait{15000};
    static constexpr std::chrono::milliseconds kPollInterval{100};

    enum class Wait { No, ForPrevious };

    // Names from the runtime folder, the user and the display of this process.
    explicit SingleInstance(QObject* parent = nullptr);
    SingleInstance(const QString& basePath, QObject* parent);
    ~SingleInstance() override;

    // True when this process is now the only one: also when the lock cannot be made at all. With
    // Wait::ForPrevious a lock that is held is tried every 100 ms for up to 15 s.
    bool acquire(Wait wait);
    // The same with the waiting clock and pause given (tests).
    bool acquire(Wait wait, const std::function<std::chrono::milliseconds()>& now,
                 const std::function<void(std::chrono::milliseconds)>& pause);

    // What a start came to.
    enum class Start {
        Alone,       // this process is now the only one
        HandedOver,  // the one that holds the lock took the request to show its window
        NoAnswer,    // it neither let go of the lock in the wait nor took the request
    };

    // A start that is not a restart. When the lock is held, the holder is asked to show its window. One
    // that takes no requests (it is ending, or not listening yet) is waited for as with
    // Wait::ForPrevious, and asked again at each try.
    Start acquireOrHandOver();
    // The same with the waiting clock and pause given (tests).
    Start acquireOrHandOver(const std::function<std::chrono::milliseconds()>& now,
                            const std::function<void(std::chrono::milliseconds)>& pause);

    // A restart: the previous one is ending, so it is waited for as with Wait::ForPrevious and asked to
    // show its window only when it still holds the lock after that.
    Start acquireAfterRestart();
    // The same with the waiting clock and pause given (tests).
    Start acquireAfterRestart(const std::function<std::chrono::milliseconds()>& now,
                              const std::function<void(std::chrono::milliseconds)>& pause);

    // Listens for later starts (after acquire); each request emits showRequested and is answered.
    // False once stopListening() was called.
    bool listen();
    // The program is ending: later starts find no one here, and a request that is still on its way
    // is dropped unanswered. For good.
    void stopListening();

    // A later start: asks the running one to show its window. True when it answered that it took the
    // request; false when no one listens, or when the one listening drops it or does not answer.
    bool askRunningInstanceToShow();

    QString lockPath() const { return m_basePath + QStringLiteral(".lock"); }
    QString serverPath() const { return m_basePath; }

signals:
    void showRequested();

private:
    // True when the lock is now ours, or when no lock can be made at all.
    bool takeLock();
    void readRequest(class QLocalSocket* socket);

    QString m_basePath;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    bool m_stopped = false;
};

// "Quillonwave-single-" + user + "-" + display, made of characters that are safe in a file name.
QString singleInstanceName(const QString& user, const QString& display);
// The display part of the name: the X display without its screen (":0.0" and "unix:0" give "0"), else
// the Wayland display, else "none".
QString displayKey(const QString& x11Display, const QString& waylandDisplay);
// The per-user runtime folder followed by the name for this process's user and display.
QString defaultSingleInstancePath();

}  // namespace kestrelux
