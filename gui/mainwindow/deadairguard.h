#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace kestrelux::gui {

// The dead-air watch of the window: warns once a stretch of silence on air is long enough, takes the
// streams off air when the silence lasts (if the user asked for that) and holds the servers that wait
// for the sound to come back. GUI thread only; the window does what it decides.
class DeadAirGuard {
public:
    static constexpr uint64_t kWarnSeconds = 10;
    static constexpr uint64_t kDisconnectSeconds = 30;

    // One statistics tick of the session.
    struct Tick {
        bool anyOutput = false;
        bool recording = false;
        uint64_t silenceSeconds = 0;
        bool disconnectOnSilence = false;  // the user's choice
        bool connectOn = false;            // the Connect button is pressed
    };
    enum class Action { None, TakeOffAir, Resume };
    struct Decision {
        bool warn = false;  // say "dead air" now (once per stretch of silence)
        Action action = Action::None;
    };
    Decision decide(const Tick& tick);

    bool isWaiting() const { return !m_waiting.isEmpty(); }
    bool isWaitingFor(const QString& id) const { return m_waiting.contains(id); }
    const QList<QString>& waiting() const { return m_waiting; }
    // Adds a server to those waiting for the sound; one that waits already keeps its place.
    void wait(const QString& id);
    // False when the server was not waiting.
    bool forget(const QString& id);
    // Every waiting server, in the order they went off air; none waits afterwards.
    QList<QString> takeWaiting();

    // Streams that start again after the silence belong to the broadcast that was on air.
    bool isResuming() const { return m_resuming; }
    void setResuming(bool resuming) { m_resuming = resuming; }

private:
    QList<QString> m_waiting;
    bool m_resuming = false;
    bool m_warned = false;
};

}  // namespace kestrelux::gui
