/*
 * Tests the pure title helpers and TitleSettler. cleanTitle must turn control bytes into spaces,
 * collapse whitespace runs, keep bytes of 0x80 and above, and cut at kMaxTitleBytes without
 * splitting a UTF-8 character; splitArtistTitle and displayTitle are checked in both directions
 * around " - ". The settler is driven by runPolls on a manual clock: each row offers a text or
 * nothing, then asks for a settled title, which comes only once the same text has been offered for
 * the settle time and it is not the title handed out last.
 */
#include "metadata/titlesettler.h"
#include "metadata/titletext.h"

#include "tests/support/manualclock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace kestrelux;
using namespace kestrelux::metadata;
using namespace std::chrono_literals;

TEST(TitleText, CleanTitle)
{
    // A three-byte UTF-8 character, used to place one character across the byte limit.
    const std::string euro = "\xE2\x82\xAC";
    // With 252 'a's the character ends exactly at byte 255 and is kept, so only the 'b' goes;
    // leading whitespace is removed before the limit applies, so 300 spaces and "x" give "x".
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\t Artist \r\n -\t\tTitle \n", "Artist - Title"},
        {std::string("a\0b\x7F"
                     "c\x1F",
                     6),
         "a b c"},
        {"Caf\xC3\xA9  \xC2\xA0x", "Caf\xC3\xA9 \xC2\xA0x"},  // bytes of 0x80 and above are text
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(256, 'a'), std::string(255, 'a')},
        // Bytes 254..256 are one character: it is dropped whole.
        {std::string(254, 'a') + euro + std::string(43, 'b'), std::string(254, 'a')},
        {std::string(252, 'a') + euro + "b", std::string(252, 'a') + euro},
        // A 4-byte character across the limit.
        {std::string(253, 'a') + "\xF0\x9F\x8E\xB5" + "zz", std::string(253, 'a')},
        // Spaces left in front of the cut go too.
        {std::string(254, 'a') + "  \t   xy", std::string(254, 'a')},
        {std::string(300, ' ') + "x", "x"},
    };
    for (const auto& c : cases) {
        const std::string cleaned = cleanTitle(c.in);
        EXPECT_EQ(cleaned, c.out) << testing::PrintToString(c.in);
        // Whatever the input, the result stays within the limit.
        EXPECT_LE(cleaned.size(), kMaxTitleBytes);
    }
}

TEST(TitleText, SplitAndDisplay)
{
    // The split is at the first dash with whitespace on both sides, and both parts are trimmed;
    // without such a dash the whole text becomes the title, and the other fields always stay
    // empty.
    const struct {
        const char* text;
        const char* artist;
        const char* title;
    } cases[] = {
        {"Artist - Title", "Artist", "Title"},
        {"A - B - C", "A", "B - C"},
        {" - Title", "", "Title"},
        {"Artist - ", "Artist", ""},
        {" - ", "", ""},
        {"No dash here", "", "No dash here"},
        {"A-B", "", "A-B"},
        {"\tA \t -  B\t", "A", "B"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const StreamMetadata tags = splitArtistTitle(c.text);
        EXPECT_EQ(tags.artist, c.artist) << c.text;
        EXPECT_EQ(tags.title, c.title) << c.text;
        EXPECT_TRUE(tags.album.empty() && tags.cover.empty() && tags.year.empty());
    }

    const struct {
        const char* artist;
        const char* title;
        const char* shown;
    } joins[] = {{"A", "T", "A - T"}, {"A", "", "A"}, {"", "T", "T"}, {"", "", ""}};
    // " - " appears only when both parts are present; album, cover and year never show up in the
    // displayed text.
    for (const auto& j : joins)
        EXPECT_EQ(displayTitle({j.artist, j.title, "album", "cover", "year"}), j.shown);
}

// One poll: offer what the source gave (if anything), then ask for a settled title.
struct Poll {
    std::chrono::milliseconds after;  // since the previous poll
    // nullopt means the source gave nothing at this poll, which is not the same as offering an
    // empty string.
    std::optional<std::string> offered;
    std::optional<std::string> handedOut;
};

// offer and takeSettled take nanoseconds while the settle time is in milliseconds, hence the
// multiplication; a fresh clock and settler per call keep each scenario apart, and n names the
// failing poll.
void runPolls(int64_t settleMs, std::initializer_list<Poll> polls, const char* name)
{
    qwtest::ManualClock clock;
    TitleSettler settler(settleMs);
    int n = 0;
    for (const Poll& poll : polls) {
        clock.advance(poll.after);
        const int64_t nowNs = clock.nowMs() * 1'000'000;
        if (poll.offered) settler.offer(*poll.offered, nowNs);
        EXPECT_EQ(settler.takeSettled(nowNs), poll.handedOut) << name << ", poll " << n;
        ++n;
    }
}

TEST(TitleSettler, HandsOutSettledTitles)
{
    const auto none = std::nullopt;
    // Even with no settle time, A offered again is not handed out a second time.
    runPolls(0, {{0ms, "A", "A"}, {1000ms, "A", none}, {1000ms, "B", "B"}, {1000ms, none, none}},
             "no settle time");
    runPolls(-5, {{0ms, "A", "A"}}, "negative settle time");
    // Offers at 0, 1, 2, 3, 4 and 4.999 s keep waiting; at 5.000 s the wait equals the settle time
    // and A comes out, so the bound is inclusive.
    runPolls(5000,
             {{0ms, "A", none},
              {1000ms, "A", none},
              {1000ms, "A", none},
              {1000ms, "A", none},
              {1000ms, "A", none},
              {999ms, "A", none},
              {1ms, "A", "A"},
              {1000ms, "A", none}},
             "five seconds, handed out exactly when reached");
    runPolls(2000, {{0ms, "A", none}, {1000ms, none, none}, {1000ms, none, "A"}},
             "polls without a text keep the waiting title");
    // B first appears at 1.5 s and is due at 3.5 s: the poll at 3 s is too early, the one at 3.5 s
    // hands it out.
    runPolls(2000, {{0ms, "A", none}, {1500ms, "B", none}, {1500ms, "B", none}, {500ms, "B", "B"}},
             "a different title restarts the time");
    runPolls(
        1000,
        {{0ms, "A", none}, {1000ms, "A", "A"}, {1000ms, "B", none}, {500ms, "A", none}, {5000ms, "A", none}},
        "back to the title handed out before B settled");
    runPolls(1000,
             {{0ms, "A", none},
              {1000ms, "A", "A"},
              {1000ms, "B", none},
              {1000ms, "B", "B"},
              {1000ms, "A", none},
              {1000ms, "A", "A"}},
             "A again after B was handed out");
    // The empty text drops B; C starts timing at 5.5 s and comes out exactly 1000 ms later.
    runPolls(1000,
             {{0ms, "B", none},
              {500ms, "", none},
              {5000ms, "", none},
              {0ms, "C", none},
              {999ms, "C", none},
              {1ms, "C", "C"}},
             "an empty text replaces a waiting title and is never handed out");
    // Adding this settle time to the start time must not wrap round into an early handout.
    runPolls(INT64_MAX, {{0ms, "A", none}, {100000ms, "A", none}}, "a settle time too long to reach");
}

}  // namespace
