/*
 * Checks how TitlePattern turns a template with %artist%, %title%, %album%, %cover% and %any%
 * placeholders into a regular expression with numbered capture groups, and what match returns on
 * various texts. One table pins the exact expression text and each field's group number, 0 when
 * the field is absent; another compares whole results through describe, so a mismatch prints every
 * field. LongLines guards 64 KiB inputs against crashes and hangs, and the last test covers
 * trimWhitespace.
 */
#include "metadata/titlepattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace kestrelux;
using namespace kestrelux::metadata;

// One string holds the whole optional, "(none)" for no match, so a single comparison checks every
// field and a failure prints them all.
std::string describe(const std::optional<StreamMetadata>& tags)
{
    if (!tags) return "(none)";
    return "artist=[" + tags->artist + "] title=[" + tags->title + "] album=[" + tags->album + "] cover=[" +
           tags->cover + "] year=[" + tags->year + "]";
}

// year stays value-initialised, so every expected result carries an empty year.
std::optional<StreamMetadata> tags(std::string artist, std::string title, std::string album = "",
                                   std::string cover = "")
{
    return StreamMetadata{std::move(artist), std::move(title), std::move(album), std::move(cover), {}};
}

TEST(TitlePattern, BuildsTheExpressionAndGroups)
{
    // The rows show the rules: each placeholder but the last becomes a lazy ([^\r\n]*?) and the
    // last a greedy ([^\r\n]*), spaces become \s+, a line break (real or written as \n) becomes [
    // \t]*\r?\n\s*, metacharacters and backslashes are escaped, unknown or wrongly cased
    // placeholders stay literal, a repeated field keeps its first group, and %any% takes a group
    // but no field.
    const struct {
        const char* pattern;
        const char* regex;
        int artist, title, album, cover;
        bool xml;
    } cases[] = {
        {"%artist% - %title%", R"(([^\r\n]*?)\s+-\s+([^\r\n]*))", 1, 2, 0, 0, false},
        {"%title% by %artist%", R"(([^\r\n]*?)\s+by\s+([^\r\n]*))", 2, 1, 0, 0, false},
        {"%any% - %artist% - %title%", R"(([^\r\n]*?)\s+-\s+([^\r\n]*?)\s+-\s+([^\r\n]*))", 2, 3, 0, 0,
         false},
        {"%artist%/%artist%/%title%", R"(([^\r\n]*?)/([^\r\n]*?)/([^\r\n]*))", 1, 3, 0, 0, false},
        {"%Artist% - %title%", R"(%Artist%\s+-\s+([^\r\n]*))", 0, 1, 0, 0, false},
        {"%album%%cover% ", R"(([^\r\n]*?)([^\r\n]*?)\s+)", 0, 0, 1, 2, false},
        {R"(\^$.|?*+()[]{})", R"(\\\^\$\.\|\?\*\+\(\)\[\]\{\})", 0, 0, 0, 0, false},
        {"100% %x", R"(100%\s+%x)", 0, 0, 0, 0, false},
        {"%artist%\r\n%title%", R"(([^\r\n]*?)[ \t]*\r?\n\s*([^\r\n]*))", 1, 2, 0, 0, false},
        {R"(%artist% \n %title%)", R"(([^\r\n]*?)[ \t]*\r?\n\s*([^\r\n]*))", 1, 2, 0, 0, false},
        {R"(a\b)", R"(a\\b)", 0, 0, 0, 0, false},
        {"<a>%artist%</a>", R"(<a>([^\r\n]*?)</a>)", 1, 0, 0, 0, true},
        {"", "", 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        const TitlePattern pattern(c.pattern);
        EXPECT_EQ(pattern.regexText(), c.regex) << c.pattern;
        EXPECT_EQ(pattern.artistGroup(), c.artist) << c.pattern;
        EXPECT_EQ(pattern.titleGroup(), c.title) << c.pattern;
        EXPECT_EQ(pattern.albumGroup(), c.album) << c.pattern;
        EXPECT_EQ(pattern.coverGroup(), c.cover) << c.pattern;
        EXPECT_EQ(pattern.isXml(), c.xml) << c.pattern;
    }
}

TEST(TitlePattern, Matches)
{
    // Because the artist group is lazy, "A - B - C" splits at the first dash; fields cannot cross
    // a line break, so "[A\nB] T" fails and the multiline text matches on its second line;
    // captures are trimmed; entities are decoded once and only for tag patterns; an empty pattern
    // matches anything with empty fields.
    const struct {
        const char* pattern;
        std::string text;
        std::optional<StreamMetadata> tags;
    } cases[] = {
        {"%artist% - %title%", "Queen - Bohemian Rhapsody", tags("Queen", "Bohemian Rhapsody")},
        {"%artist% - %title%", "A - B - C", tags("A", "B - C")},
        {"%artist% - %title%", "no dash", std::nullopt},
        {"%artist% - %title%", "first line\nQueen  -\tRadio Ga Ga \r\n", tags("Queen", "Radio Ga Ga")},
        {"%title% by %artist%", "Halo by Beyonc\xC3\xA9", tags("Beyonc\xC3\xA9", "Halo")},
        {"%any% - %artist% - %title%", "0815 - Band - Song", tags("Band", "Song")},
        {"%artist%/%artist%/%title%", "a/b/c", tags("a", "c")},
        {"%artist% (%album%) %title%.", "A (B) C.", tags("A", "C", "B")},
        {"%artist% (%album%) %title%.", "A xBx Cx", std::nullopt},
        {"%artist%.%title%", "AxB", std::nullopt},
        {"Artist: %artist%\nTitle: %title%", "Artist: A \t\r\nTitle: T\r\n", tags("A", "T")},
        {"Artist: %artist%\nTitle: %title%", "Artist: A\nTitle: T", tags("A", "T")},
        {"Artist: %artist%\nTitle: %title%", "Artist: A Title: T", std::nullopt},
        {"[%artist%] %title%", "[A\nB] T", std::nullopt},
        {"<artist>%artist%</artist><title>%title%</title>",
         "<artist>Simon &amp; Garfunkel</artist><title>&lt;Cecilia&gt; &amp;amp; &quot;x&quot; "
         "&apos;</title>",
         tags("Simon & Garfunkel", "<Cecilia> &amp; \"x\" '")},
        {"%artist% - %title%", "Simon &amp; Garfunkel - &lt;T&gt;",
         tags("Simon &amp; Garfunkel", "&lt;T&gt;")},
        {"%cover%|%artist% - %title%", "c.jpg|A - T", tags("A", "T", "", "c.jpg")},
        {"", "anything", tags("", "")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(TitlePattern(c.pattern).match(c.text)), describe(c.tags))
            << c.pattern << " on " << c.text;
}

// A now-playing line of 64 KiB must neither crash nor hang the window; where the line fits the
// template the fields are found.
TEST(TitlePattern, LongLines)
{
    // Three hard inputs: one run with no separator, spaces that the \s+ around a dash could take
    // in many ways, and a long repeat of "a -" with many candidate split points.
    const std::string longArtist(64 * 1024, 'a');
    const std::string spaces(64 * 1024, ' ');
    const std::string dashes = [] {
        std::string text;
        while (text.size() < 64 * 1024)
            text += "a -";
        return text;
    }();
    const TitlePattern pattern("%artist% - %title%");

    EXPECT_EQ(describe(pattern.match(longArtist)), "(none)");
    EXPECT_EQ(describe(pattern.match(spaces)), "(none)");
    EXPECT_EQ(describe(pattern.match(spaces + "-x")), "(none)");
    // Thousands of spaces before the dash still count as a single separator.
    EXPECT_EQ(describe(pattern.match("x" + spaces + "- y")), describe(tags("x", "y")));
    EXPECT_EQ(describe(pattern.match(longArtist + " - T")), describe(tags(longArtist, "T")));
    EXPECT_EQ(describe(pattern.match("A - " + longArtist)), describe(tags("A", longArtist)));
    // The test only requires that this returns; if a match is reported, the lazy artist group must
    // stop at the first field.
    const auto manyDashes = pattern.match(dashes);
    if (manyDashes) {
        EXPECT_EQ(manyDashes->artist, "a");
    }

    // A three-line template over two 64 KiB lines that lack the third line and " end" must fail
    // without hanging.
    const TitlePattern twoLines("%artist%\n%title%\n%album% end");
    EXPECT_EQ(describe(twoLines.match(longArtist + "\n" + longArtist)), "(none)");
}

TEST(TitlePattern, TrimWhitespace)
{
    // Tabs, carriage returns and newlines count as whitespace at both ends, while the inner space
    // stays.
    EXPECT_EQ(trimWhitespace(" \t\r\nx y\n\r\t "), "x y");
    EXPECT_EQ(trimWhitespace("\r\n"), "");
}

}  // namespace
