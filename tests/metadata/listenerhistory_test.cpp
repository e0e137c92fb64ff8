/*
 * Tests the listener history CSV functions and the listener count file, each test in its own
 * TempDir. It covers appending and reading, which lines reading keeps, pruning by age, exporting
 * with calendar times, and writing listeners.txt. Prune and the count writer are checked to
 * replace their file rather than rewrite it in place: a stream opened before the write still reads
 * the old bytes, and no .tmp file is left behind. FileSizeLimit makes writes fail as on a full
 * disk, so the failure path can be tested.
 */
#include "metadata/listenerhistory.h"

#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace {

using namespace kestrelux;
namespace fs = std::filesystem;

// Renders rows as time|server|listeners lines, so that a whole result compares in one EXPECT_EQ
// and a failure shows every row.
std::string describe(const std::vector<ListenerHistoryRow>& rows)
{
    std::string text;
    for (const ListenerHistoryRow& row : rows)
        text += std::to_string(row.time) + "|" + row.server + "|" + std::to_string(row.listeners) + "\n";
    return text;
}

// Starts from an empty vector, so the result holds only what the file gave.
std::vector<ListenerHistoryRow> read(const std::string& path)
{
    std::vector<ListenerHistoryRow> rows;
    readListenerHistory(path, rows);
    return rows;
}

TEST(ListenerHistory, AppendThenRead)
{
    const qwtest::TempDir dir;
    const std::string path = dir.file("data/sub/listener-history.csv");  // folders made on the way
    // Seeded with text so the test sees that a success clears the error to empty.
    std::string error = "stale";
    EXPECT_TRUE(appendListenerHistory(path, 1700000000, "srv-1a2b", 12, error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(appendListenerHistory(path, 1700000060, "srv-1a2b", 0, error));
    EXPECT_EQ(qwtest::readFile(path), "1700000000,srv-1a2b,12\n1700000060,srv-1a2b,0\n");

    EXPECT_FALSE(appendListenerHistory("", 1, "x", 1, error));
    EXPECT_EQ(error, "no path");
    fs::create_directories(dir.file("taken"));
    // A folder at the path cannot be opened for appending; the error names the path.
    EXPECT_FALSE(appendListenerHistory(dir.file("taken"), 1, "x", 1, error));
    EXPECT_EQ(error, "cannot write " + dir.file("taken"));

    // A missing file or an empty path leaves the rows as they were: nothing is cleared or added.
    std::vector<ListenerHistoryRow> untouched{{1, "keep", 2}};
    readListenerHistory(dir.file("missing.csv"), untouched);
    readListenerHistory("", untouched);
    EXPECT_EQ(describe(untouched), "1|keep|2\n");
}

TEST(ListenerHistory, ReadsEveryValidLine)
{
    const qwtest::TempDir dir;
    const std::string path = dir.file("listener-history.csv");
    qwtest::writeFile(path, "1700000000,Main,12\n"
                            "1700000001,Main,13\r\n"  // Windows line end
                            "\n\r\n"                  // empty lines
                            "abc,Main,12\n"           // no time
                            "1700000002,Main\n"       // one comma only
                            "1700000003,Main,\n"      // no count
                            "1700000004,Main,x\n"
                            "  1700000005,Studio, 7 listeners\n"  // blanks before, text after
                            "1700000006,Main, Studio,21\n"        // a comma in the server column
                            "1700000007,,3\n"
                            "99999999999999999999,Main,1\n"  // time out of range
                            "1700000008,Main,99999999999\n"  // count out of range
                            "-60,Main,-1\n"
                            "1700000009,Last,4");  // no line end
    // The kept rows show the rules: leading blanks and text after the count are allowed, an empty
    // server and negative numbers are kept, and the server is everything between the first and
    // last comma. For example, "1700000006,Main, Studio,21" gives server "Main, Studio", while
    // "1700000002,Main" has one comma and is skipped.
    EXPECT_EQ(describe(read(path)), "1700000000|Main|12\n"
                                    "1700000001|Main|13\n"
                                    "1700000005|Studio|7\n"
                                    "1700000006|Main, Studio|21\n"
                                    "1700000007||3\n"
                                    "-60|Main|-1\n"
                                    "1700000009|Last|4\n");
}

TEST(ListenerHistory, PruneReplacesTheFile)
{
    const int64_t now = 1'700'000'000;
    const int64_t day = 86'400;
    // Rows a, b and c are 9 days, 8 days and 7 days plus one second old; d is exactly 7 days old
    // and e is now, so a 7-day prune keeps d and e.
    const std::string history = std::to_string(now - 9 * day) + ",a,1\n" + std::to_string(now - 8 * day) +
                                ",b,2\n" + "junk line\n" + std::to_string(now - 7 * day - 1) + ",c,3\n" +
                                std::to_string(now - 7 * day) + ",d,4\n" + std::to_string(now) + ",e,5\n";
    const qwtest::TempDir dir;
    const std::string path = dir.file("listener-history.csv");
    std::string error = "stale";

    qwtest::writeFile(path, history);
    // Zero or negative days, an empty path, and a 10-day window that covers every row all drop
    // nothing.
    EXPECT_EQ(pruneListenerHistory(path, 0, now, error), 0);
    EXPECT_EQ(pruneListenerHistory(path, -3, now, error), 0);
    EXPECT_EQ(pruneListenerHistory("", 7, now, error), 0);
    EXPECT_EQ(pruneListenerHistory(path, 10, now, error), 0);
    EXPECT_EQ(qwtest::readFile(path), history);  // nothing dropped: not rewritten, junk kept
    EXPECT_EQ(error, "");

    // A reader that has the history open keeps reading the whole old file: it is replaced, never
    // truncated in place.
    std::ifstream reader(path, std::ios::binary);
    // 3 is rows a, b and c; the junk line is also left out of the new file but is not counted.
    EXPECT_EQ(pruneListenerHistory(path, 7, now, error), 3);
    EXPECT_EQ(error, "");
    EXPECT_EQ(qwtest::readFile(path),
              std::to_string(now - 7 * day) + ",d,4\n" + std::to_string(now) + ",e,5\n");
    std::ostringstream seen;
    seen << reader.rdbuf();
    // The stream opened before the prune still yields every old byte, so the file was renamed
    // over, not truncated.
    EXPECT_EQ(seen.str(), history);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// Writes beyond this many bytes fail with EFBIG, as on a full disk, for as long as it lives.
class FileSizeLimit {
public:
    // Lowers only the soft limit and keeps the saved hard limit. SIGXFSZ is ignored, so a write
    // past the limit fails with EFBIG instead of ending the process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts back the saved limit and the previous SIGXFSZ handler.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST(ListenerHistory, FailedPruneKeepsTheWholeHistory)
{
    const int64_t now = 1'700'000'000;
    std::string history = "1,old,1\n";
    // 200 rows of about 40 bytes each make roughly 8 KB, all within a day of now. The pruned copy
    // therefore still far exceeds the 1024-byte limit, and writing it must fail.
    for (int i = 0; i < 200; ++i)
        history += std::to_string(now - i) + ",server-with-a-long-id-" + std::to_string(i) + ",42\n";
    const qwtest::TempDir dir;
    const std::string path = dir.file("listener-history.csv");
    qwtest::writeFile(path, history);
    std::string error;
    int64_t dropped = -1;
    {
        // Scoped, so the limit is lifted again before the file is read back.
        const FileSizeLimit full(1024);
        dropped = pruneListenerHistory(path, 1, now, error);
    }
    // A failed prune reports 0 dropped, although the row at time 1 is older than the window.
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(error, "cannot write " + path);
    EXPECT_EQ(qwtest::readFile(path), history);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "listener-history.csv");  // no temporary file left
}

TEST(ListenerHistory, Export)
{
    const qwtest::TempDir dir;
    const std::string path = dir.file("listener-history.csv");
    const std::string history = "0,Main,3\n"
                                "1700000000,Main, Studio,12\n"
                                "9223372036854775807,Main,1\n"  // beyond the calendar: left out
                                "-1,Main,2\n";
    qwtest::writeFile(path, history);
    std::string error = "stale";
    EXPECT_TRUE(exportListenerHistory(path, dir.file("export.csv"), error));
    EXPECT_EQ(error, "");
    // Times are written as UTC calendar text: 0 is the epoch and -1 the second before it. The row
    // whose time cannot be a calendar date is left out, and the export still succeeds.
    EXPECT_EQ(qwtest::readFile(dir.file("export.csv")), "time,server,listeners\n"
                                                        "1970-01-01 00:00:00,Main,3\n"
                                                        "2023-11-14 22:13:20,Main, Studio,12\n"
                                                        "1969-12-31 23:59:59,Main,2\n");

    // The history as its own target would be truncated before it is read.
    EXPECT_FALSE(exportListenerHistory(path, path, error));
    EXPECT_EQ(error, "cannot write " + path + ": it is the listener history itself");
    EXPECT_EQ(qwtest::readFile(path), history);
    // A symlink to the history is refused too, so the check is not a mere comparison of path text.
    fs::create_symlink(path, dir.file("link.csv"));
    EXPECT_FALSE(exportListenerHistory(path, dir.file("link.csv"), error));
    EXPECT_EQ(qwtest::readFile(path), history);

    // Export makes no missing folders, unlike append.
    EXPECT_FALSE(exportListenerHistory(path, dir.file("no/such/folder/x.csv"), error));
    EXPECT_EQ(error, "cannot write " + dir.file("no/such/folder/x.csv"));

    // A missing history exports as the header line alone and counts as success.
    EXPECT_TRUE(exportListenerHistory(dir.file("missing.csv"), dir.file("empty.csv"), error));
    EXPECT_EQ(qwtest::readFile(dir.file("empty.csv")), "time,server,listeners\n");
}

TEST(ListenerCountFile, WritesThroughATemporaryFile)
{
    const qwtest::TempDir dir;
    std::string error = "stale";
    const struct {
        std::string folder;
        int listeners;
        std::string file;
        std::string contents;
    } cases[] = {
        {dir.file("web"), 0, dir.file("web/listeners.txt"), "0\r\n"},
        {dir.file("web/"), 1234, dir.file("web/listeners.txt"), "1234\r\n"},
        {dir.file("deep/er/"), 7, dir.file("deep/er/listeners.txt"), "7\r\n"},
    };
    // Covers the folder given without and with a trailing slash, and folders still to be made.
    // Each case writes the number and CRLF to listeners.txt.
    for (const auto& c : cases) {
        EXPECT_TRUE(writeListenerCount(c.folder, c.listeners, error)) << c.folder << ": " << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(qwtest::readFile(c.file), c.contents);
        EXPECT_FALSE(fs::exists(c.file + ".tmp"));
    }

    // A reader holding the old file still reads the old number.
    std::ifstream reader(dir.file("web/listeners.txt"), std::ios::binary);
    // Writing 99 replaces the file, so the stream opened on the 1234 file keeps its contents.
    EXPECT_TRUE(writeListenerCount(dir.file("web"), 99, error));
    std::ostringstream seen;
    seen << reader.rdbuf();
    EXPECT_EQ(seen.str(), "1234\r\n");

    EXPECT_FALSE(writeListenerCount("", 1, error));
    EXPECT_EQ(error, "no directory");
    // listeners.txt is a folder that is not empty: both renames fail.
    fs::create_directories(dir.file("blocked/listeners.txt/inside"));
    EXPECT_FALSE(writeListenerCount(dir.file("blocked"), 1, error));
    // The error names the target, then ": " and a reason; the temporary file is removed on
    // failure.
    EXPECT_TRUE(error.starts_with("cannot write " + dir.file("blocked/listeners.txt") + ": ")) << error;
    EXPECT_FALSE(fs::exists(dir.file("blocked/listeners.txt.tmp")));
    // The temporary file cannot be made.
    fs::create_directories(dir.file("tmpdir/listeners.txt.tmp"));
    EXPECT_FALSE(writeListenerCount(dir.file("tmpdir"), 1, error));
    // When the temporary file cannot be made, the error is just the target path, with no reason
    // after it.
    EXPECT_EQ(error, "cannot write " + dir.file("tmpdir/listeners.txt"));
}

}  // namespace
