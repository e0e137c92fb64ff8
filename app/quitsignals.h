#pragma once

#include <QObject>

#include <csignal>
#include <memory>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace kestrelux {

// SIGTERM, SIGINT and SIGHUP (the session's logout, a system shutdown, Ctrl+C, a closed terminal) reach
// the event loop instead of ending the process on the spot: the handler only writes the signal's number
// into a socket pair, and a notifier on the other end emits received() on the GUI thread, where the
// program shuts down as File > Exit does. A signal that was ignored when the object was made (nohup)
// stays ignored. One object per process, made after the application object; the destructor puts back
// the actions it replaced, unless the end is under way (keepCaughtToTheEnd). GUI thread only. The fatal
// signals stay with the crash handler.
class QuitSignals final : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the socket pair could not be made; the signals then keep the actions they had.
    bool isInstalled() const { return m_notifier != nullptr; }

    // The program ends in order from here on: until the process is gone, a further quit signal does
    // nothing, instead of turning that end into one by the signal. The destructor then leaves the
    // handler in place, which no longer reports anything. A program started later still gets the
    // default actions: exec resets a caught signal, not an ignored one.
    void keepCaughtToTheEnd() { m_keepCaught = true; }

    // "SIGTERM", "SIGINT", "SIGHUP", else "signal N".
    static QString name(int signal);

signals:
    void received(int signal);

private:
    void readPending();

    int m_readFd = -1;
    int m_writeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Each signal whose action was replaced, with that action.
    std::vector<std::pair<int, struct sigaction>> m_replaced;
    bool m_keepCaught = false;
};

}  // namespace kestrelux
