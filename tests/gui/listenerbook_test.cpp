/*
 * Tests ListenerBook, which decides when the listeners file is written or zeroed, sums listeners
 * over the running servers, and throttles history entries, repeated notes, file errors and the
 * periodic stats line. Each test drives one book through a sequence of calls, so each expectation
 * depends on the state the earlier calls left behind.
 */
#include "gui/mainwindow/listenerbook.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kestrelux::gui::ListenerBook;

TEST(ListenerBook, ListenersFileIsWrittenOnAChangeOrAfterAMinuteAndZeroedWhenLeft)
{
    struct Step {
        const char* name;
        std::string dir;
        int sum;
        int64_t nowMs;
        std::string zeroDir;
        bool write;
    };
    // Times are in milliseconds: 100000 writes, 159999 is 59999 ms later and does not, and 160000
    // is exactly 60000 ms later and does, so a full minute is enough. An empty folder means the
    // file is switched off. Coming back with an unchanged sum of 4 still writes at once.
    const std::vector<Step> steps = {
        {"first look writes", "/a", 3, 100000, "", true},
        {"same sum within a minute", "/a", 3, 159999, "", false},
        {"same sum after a minute", "/a", 3, 160000, "", true},
        {"changed sum at once", "/a", 4, 160001, "", true},
        {"another folder: the old one gets a zero", "/b", 4, 160002, "/a", true},
        {"switched off: zeroed once", "", 4, 160003, "/b", false},
        {"still off: nothing", "", 4, 300000, "", false},
        {"on again with the last sum writes at once", "/b", 4, 300001, "", true},
    };
    // One book serves every step, so each row depends on the rows before it.
    ListenerBook book;
    for (const Step& step : steps) {
        const ListenerBook::FileStep got = book.listenerFile(step.dir, step.sum, step.nowMs);
        EXPECT_EQ(got.zeroDir, step.zeroDir) << step.name;
        EXPECT_EQ(got.write, step.write) << step.name;
    }
}

TEST(ListenerBook, SumCountsOnlyStreamingServersWithAKnownCountThatCountForTheFile)
{
    const auto server = [](const char* id, kestrelux::ServerType type, bool counts) {
        kestrelux::ServerProfile profile;
        profile.id = id;
        profile.type = type;
        profile.countsForListenerFile = counts;
        return profile;
    };
    const auto output = [](kestrelux::StreamStatus status, int listeners) {
        kestrelux::StreamOutput::Stats stats;
        stats.status = status;
        stats.listeners = listeners;
        return stats;
    };
    using kestrelux::ServerType;
    using kestrelux::StreamStatus;
    // Only "counted" adds to the sum. "unknown" reports -1 listeners, "connecting" is not yet
    // streaming, "left out" has countsForListenerFile false, "rtmp without stats" has no stats
    // service, and "stopped" has no entry in running.
    std::vector<kestrelux::ServerProfile> servers = {
        server("counted", ServerType::Icecast2, true),        server("unknown", ServerType::Icecast2, true),
        server("connecting", ServerType::Icecast2, true),     server("left out", ServerType::Icecast2, false),
        server("rtmp without stats", ServerType::Rtmp, true), server("stopped", ServerType::Icecast2, true),
    };
    QHash<QString, kestrelux::StreamOutput::Stats> running;
    running.insert("counted", output(StreamStatus::Streaming, 5));
    running.insert("unknown", output(StreamStatus::Streaming, -1));
    running.insert("connecting", output(StreamStatus::Connecting, 7));
    running.insert("left out", output(StreamStatus::Streaming, 11));
    running.insert("rtmp without stats", output(StreamStatus::Streaming, 13));
    // A running output with no matching profile is ignored: only the configured servers are looked
    // up.
    running.insert("not configured", output(StreamStatus::Streaming, 17));
    EXPECT_EQ(ListenerBook::listenerSum(servers, running), 5);

    // Once the RTMP server names a stats service, its 13 listeners are counted too: 5 + 13 = 18.
    servers[4].statsService = "twitch";
    EXPECT_EQ(ListenerBook::listenerSum(servers, running), 18);
}

TEST(ListenerBook, HistoryNotesErrorsAndTheStatsLineAreDueOnlyWhenTheyAreNews)
{
    ListenerBook book;
    // History is due at 60000, not 59999 ms after that, but again exactly 60000 ms after the last
    // due time.
    EXPECT_TRUE(book.historyDue(60000));
    EXPECT_FALSE(book.historyDue(119999));
    EXPECT_TRUE(book.historyDue(120000));

    struct Note {
        const char* id;
        const char* rendered;
        bool isNew;
    };
    // Notes are remembered per server id. Repeating the same text is not news, while another id
    // with that text is. An empty text clears the note and is not news itself, so the old text
    // counts as new again afterwards.
    const Note notes[] = {{"a", "no stats page", true},
                          {"a", "no stats page", false},
                          {"b", "no stats page", true},
                          {"a", "", false},
                          {"a", "no stats page", true}};
    for (const Note& note : notes)
        EXPECT_EQ(book.noteIsNew(note.id, note.rendered), note.isNew) << note.id << " " << note.rendered;

    EXPECT_TRUE(book.fileErrorIsNew("denied"));
    EXPECT_FALSE(book.fileErrorIsNew("denied"));
    // An empty error stands for a good write and resets the memory.
    EXPECT_FALSE(book.fileErrorIsNew(""));
    EXPECT_TRUE(book.fileErrorIsNew("denied")) << "the same error after a good write is news again";

    int due = 0;
    // Only every tenth call is due, so 30 calls give ticks 10, 20 and 30.
    for (int tick = 1; tick <= 30; ++tick)
        if (book.statsLineDue()) {
            ++due;
            EXPECT_EQ(tick % 10, 0) << tick;
        }
    EXPECT_EQ(due, 3);
}

}  // namespace
