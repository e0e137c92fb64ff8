/*
 * Checks that Tracklist lists each change of title with its time since the last reset, as mm:ss
 * below an hour and h:mm:ss from an hour on, and that reset empties the list.
 */
#include "metadata/tracklist.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrelux;

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kStart = 5'000 * kSecond;

TEST(Tracklist, ListsEachNewTitleWithItsTime)
{
    // A repeat of the current title and an all-empty title are skipped, but a title that returns
    // after others is listed again; an artist alone prints as "Solo - ", fractions of a second are
    // dropped (65.5 s gives 01:05), hours grow past 99, and a time before the start shows as
    // 00:00.
    const struct {
        const char* artist;
        const char* title;
        int64_t atNs;
    } added[] = {
        {"Queen", "Bohemian Rhapsody", kStart},                // the title current at the start
        {"Queen", "Bohemian Rhapsody", kStart + 5 * kSecond},  // published again: not listed twice
        {"", "", kStart + 6 * kSecond},                        // nothing to list
        {"", "Jingle", kStart + 65 * kSecond + kSecond / 2},
        {"Solo", "", kStart + 600 * kSecond},
        {"Queen", "Bohemian Rhapsody", (59 * 60 + 59) * kSecond + kStart},
        {"A", "B", kStart + 3600 * kSecond},
        {"A", "C", kStart + (3600 + 2 * 60 + 3) * kSecond},
        {"A", "B", kStart + 100 * 3600 * kSecond},
        {"Early", "Bird", kStart - kSecond},  // before the start
    };
    Tracklist list;
    list.reset(kStart);
    for (const auto& a : added)
        list.add(a.artist, a.title, a.atNs);
    EXPECT_EQ(list.toText(), "00:00  Queen - Bohemian Rhapsody\n"
                             "01:05  Jingle\n"
                             "10:00  Solo - \n"
                             "59:59  Queen - Bohemian Rhapsody\n"
                             "1:00:00  A - B\n"
                             "1:02:03  A - C\n"
                             "100:00:00  A - B\n"
                             "00:00  Early - Bird\n");

    // After a reset the same title is listed anew, because the previous current title is
    // forgotten.
    list.reset(kStart + kSecond);
    EXPECT_EQ(list.toText(), "");
    list.add("Queen", "Bohemian Rhapsody", kStart + kSecond);
    EXPECT_EQ(list.toText(), "00:00  Queen - Bohemian Rhapsody\n");
}

}  // namespace
