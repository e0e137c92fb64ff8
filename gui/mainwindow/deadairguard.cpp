/*
 * Turns each statistics tick into a one-shot warning and an action. While wait has left servers
 * listed, decide only looks for the moment to resume them; otherwise it looks for the moment to
 * take the streams off air.
 */
#include "gui/mainwindow/deadairguard.h"

namespace kestrelux::gui {

DeadAirGuard::Decision DeadAirGuard::decide(const Tick& tick)
{
    Decision decision;
    if ((tick.anyOutput || tick.recording) && tick.silenceSeconds >= kWarnSeconds) {
        decision.warn = !m_warned;
        // For example, silence of 10, 11 and 12 s warns on the 10 s tick only. Any tick below 10
        // s, or with nothing on air or recording, re-arms the warning.
        m_warned = true;
    } else {
        m_warned = false;
    }

    if (!m_waiting.isEmpty()) {
        // Resumes once the sound is back (silence 0) or once the user has turned the disconnect
        // choice off while servers wait.
        if (tick.silenceSeconds == 0 || !tick.disconnectOnSilence) decision.action = Action::Resume;
    } else if (tick.disconnectOnSilence && tick.connectOn && tick.anyOutput &&
               tick.silenceSeconds >= kDisconnectSeconds) {
        decision.action = Action::TakeOffAir;
    }
    return decision;
}

void DeadAirGuard::wait(const QString& id)
{
    if (!m_waiting.contains(id)) m_waiting.append(id);
}

bool DeadAirGuard::forget(const QString& id)
{
    return m_waiting.removeAll(id) > 0;
}

QList<QString> DeadAirGuard::takeWaiting()
{
    QList<QString> waiting;
    waiting.swap(m_waiting);
    return waiting;
}

}  // namespace kestrelux::gui
