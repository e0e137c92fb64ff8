#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace kestrelux {

// SIGTERM, SIGINT and SIGHUP (the session's logout, a system shutdown, Ctrl+C, a closed terminal) reach
// the event loop instead of ending the process on the spot: the handler only writes the signal's number
// into a socket pair, and a notifier on the other end emits received() on the GUI thread, where the
// program shuts down as File > Exit does. One object per process, made after the application object;
// the destructor restores the default actions. GUI thread only. The fatal signals stay with the crash
// handler.
class QuitSignals final : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the socket pair could not be made; the signals then keep their default actions.
    bool isInstalled() const { return m_notifier != nullptr; }

    // "SIGTERM", "SIGINT", "SIGHUP", else "signal N".
    static QString name(int signal);

signals:
    void received(int signal);

private:
    void readPending();

    int m_readFd = -1;
    int m_writeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace kestrelux
