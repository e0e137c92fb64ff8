#pragma once

#include "config/serverprofile.h"
#include "output/streamoutput.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrelux::gui {

// What the window writes down from the once-a-second statistics: when a listener history line and
// listeners.txt are due, which "listeners unknown" notes are new and when the STATS line is due. It
// only decides; the window writes the files, at the moments it always has. GUI thread only.
class ListenerBook {
public:
    static constexpr int64_t kHistoryIntervalMs = 60000;
    static constexpr int64_t kListenerFileRefreshMs = 60000;
    static constexpr int kStatsLineEveryTicks = 10;

    // True once a minute while the history is kept; the window then writes the line.
    bool historyDue(int64_t nowMs);

    // The sum listeners.txt shows: the streaming servers that count for the file and report a number.
    static int listenerSum(const std::vector<ServerProfile>& servers,
                           const QHash<QString, StreamOutput::Stats>& running);

    struct FileStep {
        std::string zeroDir;  // the file left behind: it gets a 0, so nobody reads a stale count
        bool write = false;   // write the sum into the folder now
    };
    // One look at listeners.txt: `dir` is empty when the file is off. A changed sum is written at
    // once, an unchanged one again after a minute so its time shows it is alive.
    FileStep listenerFile(const std::string& dir, int sum, int64_t nowMs);
    // After a write: true when the error is new and not empty, so it is logged once.
    bool fileErrorIsNew(const QString& error);

    // True when a server's note on its listener count is new and not empty.
    bool noteIsNew(const QString& id, const QString& rendered);

    // Counts the ticks that would write a STATS line; true on every tenth.
    bool statsLineDue() { return ++m_statsTicks % kStatsLineEveryTicks == 0; }

private:
    int64_t m_lastHistoryWriteMs = 0;
    std::string m_listenerFileDir;
    int m_listenerFileSum = -1;
    int64_t m_listenerFileWriteMs = 0;
    QString m_listenerFileError;
    QHash<QString, QString> m_lastListenerNotes;
    int m_statsTicks = 0;
};

}  // namespace kestrelux::gui
