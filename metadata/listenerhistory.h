#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrelux {

// listener-history.csv: one line "time,server,listeners" per running server and minute, no header,
// bare line feeds. time is in seconds since 1970 (UTC); server is whatever key the caller uses for
// the server (the main window writes the server's id), taken as opaque text.
struct ListenerHistoryRow {
    int64_t time = 0;
    std::string server;
    int listeners = 0;
};

// Failures are false (or 0 rows) plus a short English text in error; the files stay as they were.
// GUI thread only.

// Appends one row, creating the file and its folder when needed.
bool appendListenerHistory(const std::string& csvPath, int64_t time, const std::string& server,
                           unsigned listeners, std::string& error);

// Appends every valid row in file order; nothing when the file cannot be opened. The server column is
// the text between the first and the last comma of a line, so it may hold commas itself.
void readListenerHistory(const std::string& csvPath, std::vector<ListenerHistoryRow>& rows);

// Drops the rows older than keepDays before now and returns how many went; 0 and no write when
// keepDays < 1 or nothing is older. The kept rows are written to a new file that replaces the
// history, so a failure or a crash leaves the old history whole.
int64_t pruneListenerHistory(const std::string& csvPath, int keepDays, int64_t now, std::string& error);

// Writes the history to target with the header "time,server,listeners" and UTC times
// "yyyy-mm-dd hh:mm:ss". Refuses the history file itself as the target.
bool exportListenerHistory(const std::string& csvPath, const std::string& targetPath, std::string& error);

// Replaces <directory>/listeners.txt by the count and "\r\n", through a temporary file and a rename,
// so that a reader never sees half a number.
bool writeListenerCount(const std::string& directory, int listeners, std::string& error);

// Creates the folder that will hold the file; failures are left for the open that follows.
void ensureParentFolder(const std::string& filePath);

}  // namespace kestrelux
