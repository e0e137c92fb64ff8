/*
 * Checks how recording file names are built: patterns are expanded against a fixed time and fixed
 * names, single name parts are sanitized, and a path that no existing file uses is picked. Each
 * test feeds a table of inputs with the exact string or path expected, and the failing pattern or
 * input is printed with the error.
 */
#include "engine/recordingnames.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

// The fixed moment 2026-03-09 14:05:07: tm_year counts from 1900 and tm_mon from 0, so 2 is March.
std::tm march9()
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 9;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 7;
    return t;
}

TEST(RecordingNames, ExpandsPatterns)
{
    struct Case {
        const char* pattern;
        const char* artist;
        const char* title;
        const char* expected;
    };
    // An unknown name or a lone '%' stays as written, and "%%" gives one '%'. Names match in any
    // case (%TITLE%), yet in "%Station%" the time code %S wins and gives 07. An empty artist
    // becomes Unknown. Title and artist are sanitized, so '/' in the artist turns to '-', while
    // '/' in the pattern itself keeps its subdirectory.
    const Case cases[] = {
        {"%Y-%m-%d %H-%M-%S - %station%.%ext%", "", "", "2026-03-09 14-05-07 - Radio One.mp3"},
        {"%artist% - %title%", "", "Song: One?", "Unknown - Song- One-"},
        {"100%", "a", "t", "100%"},
        {"%x", "a", "t", "%x"},
        {"%foo%", "a", "t", "%foo%"},
        {"%TITLE%", "a", "Hello", "Hello"},
        {"%title%", "a", "CON", "CON_"},
        {"%title%", "a", ". . .", "Unknown"},
        {"%%Y", "a", "t", "%Y"},
        {"%Station%", "a", "t", "07tation%"},
        {"%%", "a", "t", "%"},
        {"shows/%artist%", "A/B", "t", "shows/A-B"},
    };
    // Station and extension stay fixed; each case copies these and sets only artist and title.
    const RecordingNames names{"", "", "Radio One", "mp3"};
    for (const Case& c : cases) {
        RecordingNames n = names;
        n.artist = c.artist;
        n.title = c.title;
        EXPECT_EQ(expandFileNamePattern(c.pattern, n, march9()), c.expected) << c.pattern;
    }
}

TEST(RecordingNames, SanitizesNameParts)
{
    // Control bytes are dropped, including the tab. Runs of spaces shrink to one, and dots and
    // spaces are trimmed from both ends. Each forbidden character becomes '-'. COM and LPT device
    // names with digits 1 to 9 get '_' in any case, but com0 and console do not. Parts are cut to
    // 80 bytes and trimmed again: 79 'y' plus " tail" cuts to 79 'y' and a space, and the space
    // goes.
    const std::pair<std::string, std::string> cases[] = {
        {"a\x01\x1f b", "a b"},
        {"  many   spaces  ", "many spaces"},
        {"..\tdots.", "dots"},
        {"a\"*/:<>?\\|b", "a---------b"},
        {"lpt9", "lpt9_"},
        {"COM1", "COM1_"},
        {"com0", "com0"},
        {"console", "console"},
        {"", "Unknown"},
        {std::string(200, 'x'), std::string(80, 'x')},
        {std::string(79, 'y') + " tail", std::string(79, 'y')},
        // the 80th byte falls inside a two-byte character: the character goes whole
        {std::string(79, 'z') + "\xc3\xa9" + "more", std::string(79, 'z')},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(sanitizeFileNamePart(input), expected) << input;
}

TEST(RecordingNames, UniquePathNeverNamesAnExistingFile)
{
    qwtest::TempDir dir;
    const std::filesystem::path show = dir.file("show.mp3");
    // A free path comes back unchanged. Once it is taken, " (n)" goes before the extension,
    // starting at 2.
    EXPECT_EQ(uniquePath(show), show);
    qwtest::writeFile(show.string(), "x");
    EXPECT_EQ(uniquePath(show), dir.file("show (2).mp3"));
    qwtest::writeFile(dir.file("show (2).mp3"), "x");
    EXPECT_EQ(uniquePath(show), dir.file("show (3).mp3"));
    for (int n = 3; n <= 999; ++n)
        qwtest::writeFile(dir.file("show (" + std::to_string(n) + ").mp3"), "");
    // With (2) to (999) all taken the count goes on to 1000.
    const std::filesystem::path beyond = uniquePath(show);
    EXPECT_EQ(beyond, dir.file("show (1000).mp3"));
}

}  // namespace
}  // namespace kestrelux
