/*
 * Keeps the listener-history CSV and listeners.txt. Rows are appended one line at a time and read
 * back by splitting each line at its first and last comma. Prune and export rebuild their output
 * from the rows that the read returns. historyLine is the one formatter used by both append and
 * prune, so the two keep the same line layout. Pruning and listeners.txt go through a temporary
 * file and a rename; export refuses to truncate the history itself.
 */
#include "metadata/listenerhistory.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace kestrelux {

namespace {

namespace fs = std::filesystem;

constexpr int64_t kSecondsPerDay = 86400;

std::string cannotWrite(const std::string& path)
{
    return "cannot write " + path;
}

// Like the standard string-to-integer conversions: leading blanks allowed, text after the digits
// ignored; none without digits or out of range.
bool parseInteger(const std::string& text, int64_t minimum, int64_t maximum, int64_t& value)
{
    // errno is cleared first because strtoll sets it only on overflow, and a stale ERANGE would
    // reject a good number. Example: " 42abc" gives 42, while "abc" leaves end at the start and is
    // refused.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || parsed < minimum || parsed > maximum) return false;
    value = parsed;
    return true;
}

std::string historyLine(int64_t time, const std::string& server, int64_t listeners)
{
    return std::to_string(time) + "," + server + "," + std::to_string(listeners) + "\n";
}

// Every byte written and the file closed, or the file removed again.
bool writeWholeFile(const std::string& path, const std::string& contents)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // Flush and close are checked too, because buffered bytes can still fail there. Any failure
    // removes the partial temporary file.
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (written && flushed && closed) return true;
    std::error_code ignored;
    fs::remove(fs::path(path), ignored);
    return false;
}

bool isSameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    // A missing target makes equivalent report an error, which counts as not the same file, so
    // export may create a new target.
    return fs::equivalent(fs::path(a), fs::path(b), error) && !error;
}

}  // namespace

void ensureParentFolder(const std::string& filePath)
{
    const fs::path parent = fs::path(filePath).parent_path();
    std::error_code error;
    if (!parent.empty() && !fs::is_directory(parent, error)) fs::create_directories(parent, error);
}

bool appendListenerHistory(const std::string& csvPath, int64_t time, const std::string& server,
                           unsigned listeners, std::string& error)
{
    if (csvPath.empty()) {
        error = "no path";
        return false;
    }
    ensureParentFolder(csvPath);
    std::ofstream out(csvPath, std::ios::binary | std::ios::app);
    if (!out) {
        error = cannotWrite(csvPath);
        return false;
    }
    error.clear();
    out << historyLine(time, server, listeners);
    out.flush();
    return bool(out);
}

void readListenerHistory(const std::string& csvPath, std::vector<ListenerHistoryRow>& rows)
{
    if (csvPath.empty()) return;
    std::ifstream in(csvPath, std::ios::binary);
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) {
        // A trailing carriage return is dropped, so lines ending in CR LF still parse.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const size_t first = line.find(',');
        const size_t last = line.rfind(',');
        // A line needs two distinct commas. "100,a,5" gives first 3, last 5 and server "a";
        // "100,5" has first equal to last and is skipped.
        if (first == std::string::npos || last == first) continue;
        int64_t time = 0;
        int64_t listeners = 0;
        if (!parseInteger(line.substr(0, first), INT64_MIN, INT64_MAX, time)) continue;
        // The count is limited to the int range, so the cast when the row is stored cannot
        // overflow.
        if (!parseInteger(line.substr(last + 1), INT_MIN, INT_MAX, listeners)) continue;
        rows.push_back({time, line.substr(first + 1, last - first - 1), static_cast<int>(listeners)});
    }
}

int64_t pruneListenerHistory(const std::string& csvPath, int keepDays, int64_t now, std::string& error)
{
    error.clear();
    if (csvPath.empty() || keepDays <= 0) return 0;
    std::vector<ListenerHistoryRow> rows;
    readListenerHistory(csvPath, rows);
    // Example: keepDays 7 and now 1000000 give oldest 1000000 - 604800 = 395200. A row below that
    // is dropped, and a row exactly at 395200 is kept.
    const int64_t oldest = now - int64_t(keepDays) * kSecondsPerDay;
    std::string kept;
    int64_t keptRows = 0;
    for (const ListenerHistoryRow& row : rows) {
        if (row.time < oldest) continue;
        kept += historyLine(row.time, row.server, row.listeners);
        ++keptRows;
    }
    const int64_t dropped = int64_t(rows.size()) - keptRows;
    // When no row is older than the cutoff, the file is not rewritten at all.
    if (dropped == 0) return 0;

    // Never truncated in place: a reader, a full disk or a crash in the middle leaves the whole old
    // history.
    const std::string temporary = csvPath + ".tmp";
    if (!writeWholeFile(temporary, kept)) {
        error = cannotWrite(csvPath);
        return 0;
    }
    std::error_code failure;
    fs::rename(fs::path(temporary), fs::path(csvPath), failure);
    if (failure) {
        std::error_code ignored;
        fs::remove(fs::path(temporary), ignored);
        error = cannotWrite(csvPath);
        return 0;
    }
    return dropped;
}

bool exportListenerHistory(const std::string& csvPath, const std::string& targetPath, std::string& error)
{
    error.clear();
    // Opening the target truncates it: never the history itself.
    if (isSameFile(csvPath, targetPath)) {
        error = cannotWrite(targetPath) + ": it is the listener history itself";
        return false;
    }
    std::vector<ListenerHistoryRow> rows;
    readListenerHistory(csvPath, rows);
    std::ofstream out(targetPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = cannotWrite(targetPath);
        return false;
    }
    out << "time,server,listeners\n";
    for (const ListenerHistoryRow& row : rows) {
        const auto seconds = static_cast<std::time_t>(row.time);
        std::tm utc{};
        // A time beyond the calendar's range is left out rather than written wrongly.
        if (!gmtime_r(&seconds, &utc)) continue;
        char stamp[64];
        // tm_year counts from 1900 and tm_mon from 0, hence the additions.
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", utc.tm_year + 1900,
                      utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        out << stamp << ',' << row.server << ',' << row.listeners << '\n';
    }
    out.flush();
    return bool(out);
}

bool writeListenerCount(const std::string& directory, int listeners, std::string& error)
{
    error.clear();
    if (directory.empty()) {
        error = "no directory";
        return false;
    }
    // A separator is added only when the directory lacks one, so "out" and "out/" both give
    // "out/listeners.txt".
    const bool endsInSeparator = directory.back() == '/' || directory.back() == '\\';
    const std::string path = directory + (endsInSeparator ? "" : "/") + "listeners.txt";
    const std::string temporary = path + ".tmp";
    ensureParentFolder(path);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = cannotWrite(path);
            return false;
        }
        out << listeners << "\r\n";
        // Closing before the check makes a failed final write show up here instead of being lost
        // in the destructor.
        out.close();
        if (!out) {
            error = cannotWrite(path);
            return false;
        }
    }
    std::error_code failure;
    fs::rename(temporary, path, failure);
    if (failure) {
        // When the rename cannot replace the existing file, the old listeners.txt is removed and
        // the rename is tried once more. A reader may find no file between the two steps.
        std::error_code ignored;
        fs::remove(path, ignored);
        fs::rename(temporary, path, failure);
        if (failure) {
            fs::remove(temporary, ignored);
            error = cannotWrite(path) + ": " + failure.message();
            return false;
        }
    }
    return true;
}

}  // namespace kestrelux
