/*
 * Keeps the timing and last-seen state behind the window's listener bookkeeping. Each method
 * compares a new value or time with what it stored, updates the store and returns whether the
 * window should act, so the same input twice reports the action only once.
 */
#include "gui/mainwindow/listenerbook.h"

#include "config/serverrules.h"

namespace kestrelux::gui {

bool ListenerBook::historyDue(int64_t nowMs)
{
    // With the stamp starting at 0, the first call is due as soon as nowMs reaches 60000.
    if (nowMs - m_lastHistoryWriteMs < kHistoryIntervalMs) return false;
    m_lastHistoryWriteMs = nowMs;
    return true;
}

int ListenerBook::listenerSum(const std::vector<ServerProfile>& servers,
                              const QHash<QString, StreamOutput::Stats>& running)
{
    int sum = 0;
    for (const ServerProfile& server : servers) {
        // Skips servers left out of the file or without a listener count, stopped ones, and those
        // reporting a negative count.
        if (!server.countsForListenerFile || !hasListenerCount(server)) continue;
        const auto output = running.constFind(QString::fromStdString(server.id));
        if (output == running.constEnd() || output->status != StreamStatus::Streaming ||
            output->listeners < 0)
            continue;
        sum += output->listeners;
    }
    return sum;
}

ListenerBook::FileStep ListenerBook::listenerFile(const std::string& dir, int sum, int64_t nowMs)
{
    FileStep step;
    // Switching folders or turning the file off hands the old folder back for zeroing, and resets
    // the remembered sum so that the new folder is written at once.
    if (!m_listenerFileDir.empty() && m_listenerFileDir != dir) {
        step.zeroDir = m_listenerFileDir;
        m_listenerFileDir.clear();
        m_listenerFileSum = -1;
    }
    if (dir.empty()) return step;
    if (sum == m_listenerFileSum && nowMs - m_listenerFileWriteMs < kListenerFileRefreshMs) return step;
    step.write = true;
    m_listenerFileWriteMs = nowMs;
    m_listenerFileSum = sum;
    m_listenerFileDir = dir;
    return step;
}

bool ListenerBook::fileErrorIsNew(const QString& error)
{
    // The stored error is replaced even when empty, so a later repeat of the same error after a
    // clean write counts as new again.
    const bool isNew = error != m_listenerFileError && !error.isEmpty();
    m_listenerFileError = error;
    return isNew;
}

bool ListenerBook::noteIsNew(const QString& id, const QString& rendered)
{
    const bool isNew = rendered != m_lastListenerNotes.value(id) && !rendered.isEmpty();
    m_lastListenerNotes.insert(id, rendered);
    return isNew;
}

}  // namespace kestrelux::gui
