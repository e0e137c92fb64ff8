/*
 * Tests the now-playing text pipeline: raw file bytes become UTF-8 through decodeNowPlayingText,
 * and then firstLine and parseNowPlaying read that text. The two formats parseNowPlaying accepts,
 * KEY=value tags and XML, are also tested directly through parseKeyValueTags and
 * parseNowPlayingXml. Each test is a table of inputs and expected outputs run in a loop, and every
 * failure message carries the case's name or input so the failing row can be found. Parsed results
 * are compared as describe() strings, so a mismatch prints every field and shows whether any
 * result was returned at all.
 */
#include "metadata/nowplaying.h"

#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace kestrelux;
using namespace kestrelux::metadata;

// Builds little-endian UTF-16 bytes behind a byte-order mark so tests can write such files without
// hand-written byte strings. Each code unit gives its low byte and then its high byte. Characters
// outside the basic plane already arrive as two surrogate units from the u16 literal, so they come
// out as a surrogate pair.
std::string utf16Le(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Flattens an optional result into one string so EXPECT_EQ prints every field on a mismatch.
// "(none)" means no result at all, which differs from a result whose fields are all empty.
std::string describe(const std::optional<StreamMetadata>& tags)
{
    if (!tags) return "(none)";
    return "artist=[" + tags->artist + "] title=[" + tags->title + "] album=[" + tags->album + "] cover=[" +
           tags->cover + "] year=[" + tags->year + "]";
}

// Builds an expected result with artist and title required and the rest empty by default. The
// arguments go into StreamMetadata's braces in the order artist, title, album, cover, year, the
// same order describe() prints them in.
std::optional<StreamMetadata> tags(std::string artist, std::string title, std::string album = "",
                                   std::string cover = "", std::string year = "")
{
    return StreamMetadata{std::move(artist), std::move(title), std::move(album), std::move(cover),
                          std::move(year)};
}

// Files in the shapes that playout programs and players write, read back from disk as the file
// title source reads them.
struct FileCase {
    // Printed with any failure so the case can be identified.
    const char* name;
    std::string bytes;
    // The expected first line after decoding: UTF-8, with any byte-order mark and line break
    // already gone.
    std::string firstLine;
    // std::nullopt means parseNowPlaying recognised neither the KEY=value format nor the XML
    // format.
    std::optional<StreamMetadata> parsed;
};

// Each case is written to a temporary file and read back before decoding, so the bytes pass
// through real file I/O exactly as the file title source would see them. Both the first line and
// the parsed tags are then checked.
TEST(NowPlaying, RealShapedFilesDecodeAndParse)
{
    // Several expectations here rest on rules tested in detail below. Keys such as DURATION, genre
    // and COMMENT are dropped. The XML cover comes from <cover> because <image> is empty. "&#38;"
    // in the album stays undecoded. In "<x>ARTIST=A</x>", ARTIST is not at the start of the text
    // or after a separator, so only TITLE is found.
    const FileCase cases[] = {
        {"caret-separated UTF-8 without byte-order mark",
         "ARTIST=Beyonc\xC3\xA9^TITLE=Halo^ALBUM=I Am... Sasha Fierce^IMAGE=halo.jpg^DURATION=00:03:45",
         "ARTIST=Beyonc\xC3\xA9^TITLE=Halo^ALBUM=I Am... Sasha Fierce^IMAGE=halo.jpg^DURATION=00:03:45",
         tags("Beyonc\xC3\xA9", "Halo", "I Am... Sasha Fierce", "halo.jpg")},
        {"bar-separated UTF-8 with byte-order mark and a trailing line break",
         "\xEF\xBB\xBF"
         "artist=Daft Punk|title=One More Time|album=Discovery|year=2001|genre=House\r\n",
         "artist=Daft Punk|title=One More Time|album=Discovery|year=2001|genre=House",
         tags("Daft Punk", "One More Time", "Discovery", "", "2001")},
        {"UTF-16LE with byte-order mark, one key per line",
         utf16Le(u"ARTIST=Mot\u00F6rhead\r\nTITLE=Ace of Spades \U0001F3B5\r\nCOMMENT=live\r\n"),
         "ARTIST=Mot\xC3\xB6rhead", tags("Mot\xC3\xB6rhead", "Ace of Spades \xF0\x9F\x8E\xB5")},
        {"Windows-1252 with the euro sign and an undefined position",
         "ARTIST=Beyonc\xE9;TITLE=D\x80j\x81 vu \x93quoted\x94",
         "ARTIST=Beyonc\xC3\xA9;TITLE=D\xE2\x82\xACj\xEF\xBF\xBD vu \xE2\x80\x9Cquoted\xE2\x80\x9D",
         tags("Beyonc\xC3\xA9", "D\xE2\x82\xACj\xEF\xBF\xBD vu \xE2\x80\x9Cquoted\xE2\x80\x9D")},
        {"ampersand-separated query style", "TITLE=Song&ARTIST=Band&ALBUM_COVER=http://x/a.jpg",
         "TITLE=Song&ARTIST=Band&ALBUM_COVER=http://x/a.jpg", tags("Band", "Song", "", "http://x/a.jpg")},
        {"XML document with entities, CDATA and the first non-empty cover element",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<nowplaying>\r\n  <artist>Simon &amp; "
         "Garfunkel</artist>\r\n"
         "  <title><![CDATA[Cecilia & <Co>]]></title>\r\n  <album>Bridge &#38; Water</album>\r\n"
         "  <year>1970</year>\r\n  <image></image>\r\n  <cover>cecilia.jpg</cover>\r\n</nowplaying>\r\n",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
         tags("Simon & Garfunkel", "Cecilia & <Co>", "Bridge &#38; Water", "cecilia.jpg", "1970")},
        {"XML in UTF-16LE", utf16Le(u"<Song><Artist>Bj\u00F6rk</Artist><Title>Joga</Title></Song>"),
         "<Song><Artist>Bj\xC3\xB6rk</Artist><Title>Joga</Title></Song>", tags("Bj\xC3\xB6rk", "Joga")},
        // "<title/>" is an empty element: the document parses (to nothing) instead of falling back to
        // its first line, which would publish the XML declaration.
        {"XML with empty elements written without a blank",
         "<?xml version=\"1.0\"?>\n<track><artist/><title/></track>\n", "<?xml version=\"1.0\"?>",
         tags("", "")},
        {"XML without artist or title falls back to KEY=value", "<x>ARTIST=A</x>|TITLE=B",
         "<x>ARTIST=A</x>|TITLE=B", tags("", "B")},
        {"plain line with more lines below", "Queen - Bohemian Rhapsody\nnext: Queen - Radio Ga Ga\n",
         "Queen - Bohemian Rhapsody", std::nullopt},
        {"empty file", "", "", std::nullopt},
        {"byte-order mark only", "\xEF\xBB\xBF", "", std::nullopt},
    };
    const qwtest::TempDir dir;
    int n = 0;
    for (const FileCase& c : cases) {
        // A distinct numbered file per case, so no case can read bytes left by an earlier one.
        const std::string path = dir.file("nowplaying" + std::to_string(n++) + ".txt");
        qwtest::writeFile(path, c.bytes);
        const std::string text = decodeNowPlayingText(qwtest::readFile(path));
        EXPECT_EQ(firstLine(text), c.firstLine) << c.name;
        EXPECT_EQ(describe(parseNowPlaying(text)), describe(c.parsed)) << c.name;
    }
}

// The expected outputs show the rules. Input that is entirely valid UTF-8 is kept, minus a leading
// UTF-8 byte-order mark. A little-endian UTF-16 mark selects UTF-16LE, where unpaired surrogates
// become the replacement character and an odd trailing byte is dropped. Anything else is mapped
// byte by byte as Windows-1252, with undefined positions becoming the replacement character. A
// big-endian mark is not recognised, so those bytes are read as Windows-1252 too.
TEST(NowPlaying, DecodesEachEncoding)
{
    const struct {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"", ""},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB", "\xC3\xAF\xC2\xBB"},  // too short for a byte-order mark, not UTF-8
        {"\x80", "\xE2\x82\xAC"},
        {"\x81", "\xEF\xBF\xBD"},
        {"\x8D\x8F\x90\x9D", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\x9F\xA0\xFF", "\xC5\xB8\xC2\xA0\xC3\xBF"},
        {"\xE9", "\xC3\xA9"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF is valid UTF-8
        // One invalid sequence turns the whole text into Windows-1252.
        {"\xC3\xA9\xC0\xAF", "\xC3\x83\xC2\xA9\xC3\x80\xC2\xAF"},              // overlong
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},                      // encoded surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"},  // above U+10FFFF
        {"a\xE2\x82", "a\xC3\xA2\xE2\x80\x9A"},                                // runs past the end
        {std::string("\xFF\xFE"
                     "A\0B",
                     5),
         "A"},  // odd last byte dropped
        {std::string("\xFF\xFE\x00\xD8"
                     "A\0",
                     6),
         "\xEF\xBF\xBD"
         "A"},                                                             // lone high surrogate
        {std::string("\xFF\xFE\x00\xDC", 4), "\xEF\xBF\xBD"},              // lone low surrogate
        {std::string("\xFF\xFE\x3C\xD8\xB5\xDF", 6), "\xF0\x9F\x8E\xB5"},  // surrogate pair
        {std::string("\xFF\xFE", 2), ""},
        {std::string("\xFE\xFF\x00"
                     "A",
                     4),
         std::string("\xC3\xBE\xC3\xBF\x00"
                     "A",
                     6)},  // big-endian is not read
    };
    // The input is printed escaped because most of these bytes are not printable.
    for (const auto& c : cases)
        EXPECT_EQ(decodeNowPlayingText(c.bytes), c.utf8) << testing::PrintToString(c.bytes);
}

// Checks the value on each side of every length boundary, so a wrong range test shows up as a
// wrong byte count. Values above 0x10FFFF append nothing.
TEST(NowPlaying, AppendUtf8EncodesEveryLength)
{
    const struct {
        char32_t codePoint;
        std::string utf8;
    } cases[] = {{U'A', "A"},
                 {0x7FF, "\xDF\xBF"},
                 {0x800, "\xE0\xA0\x80"},
                 {0xFFFD, "\xEF\xBF\xBD"},
                 {0x10000, "\xF0\x90\x80\x80"},
                 {0x10FFFF, "\xF4\x8F\xBF\xBF"},
                 {0x110000, ""}};
    for (const auto& c : cases) {
        // Starting from "x" shows that appendUtf8 appends to the string rather than replacing it.
        std::string out = "x";
        appendUtf8(out, c.codePoint);
        // The cast makes the code point print as a number instead of a character.
        EXPECT_EQ(out, "x" + c.utf8) << static_cast<uint32_t>(c.codePoint);
    }
}

// Keys match without regard to case, but only at the start of the text or right after a separator,
// and never with a blank before "=". A value runs up to the next recognised key and is trimmed.
// Unknown keys such as FOO therefore stay inside the value, while GENRE, COMMENT and DURATION end
// it. A later duplicate wins, and ALBUM_COVER and ALBUMART both fill the cover field. A value
// wrapped in "$" counts as empty unless it is "$$" or holds a blank. A result needs an ARTIST or
// TITLE key, even an empty one.
TEST(NowPlaying, KeyValueTags)
{
    const struct {
        const char* text;
        std::optional<StreamMetadata> tags;
    } cases[] = {
        {"ARTIST=A|TITLE=B", tags("A", "B")},
        {"artist=a|Title=b", tags("a", "b")},
        {"ARTIST =A|TITLE =B", std::nullopt},  // a blank before "=" is no key
        {"xARTIST=A", std::nullopt},           // a key only at the start or after a separator
        {"ARTIST=A; TITLE=B", tags("A; TITLE=B", "")},
        {"ARTIST=A|FOO=x|TITLE=B", tags("A|FOO=x", "B")},
        {"ARTIST=A|GENRE=Rock|COMMENT=hi|DURATION=1:00|TITLE=B", tags("A", "B")},
        {"ARTIST=|ALBUM=C", tags("", "", "C")},  // an empty ARTIST still counts
        {"ALBUM=C|YEAR=1999", std::nullopt},
        {"ARTIST=A|ARTIST=Z|TITLE=B", tags("Z", "B")},
        {"ARTIST=  A \t|||TITLE=\tB  \r\n", tags("A", "B")},
        {"ARTIST=A=B|TITLE=C", tags("A=B", "C")},
        {"ARTIST=A|TITLE=T|ALBUM_COVER=c1|ALBUMART=c2", tags("A", "T", "", "c2")},
        {"ARTIST=$artist$|TITLE=$title$|ALBUM=$a+b$|IMAGE=$x.jpg$", tags("", "", "", "$x.jpg$")},
        {"ARTIST=$$|TITLE=$ok now$", tags("$$", "$ok now$")},
        {"ARTIST", std::nullopt},
        {"ARTIST=", tags("", "")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(parseKeyValueTags(c.text)), describe(c.tags)) << c.text;
}

// Element names match without regard to case and must match whole, so <titlebar> is not <title>.
// The closing tag's name is not compared, but an unclosed element yields nothing. Empty elements
// count, and attributes are ignored. The cover is the first non-blank element among image, cover
// and artwork. Values wrapped in "$" are dropped. Entities are decoded once, while numeric,
// unknown and unterminated ones are left as written. CDATA text stays literal, and an unterminated
// CDATA section ends at the closing tag.
TEST(NowPlaying, XmlDocuments)
{
    const struct {
        const char* text;
        std::optional<StreamMetadata> tags;
    } cases[] = {
        {"no markup at all", std::nullopt},
        {"<song><album>X</album></song>", std::nullopt},
        {"<artist>A</artist>", tags("A", "")},
        {"<title/>", tags("", "")},
        {"<title />", tags("", "")},
        {"<TITLE>T</TITLE><ARTIST>A</ARTIST>", tags("A", "T")},
        {"<titlebar>no</titlebar><title>T</title>", tags("", "T")},
        {"<title>T</titlebar>", tags("", "T")},
        {"<title>T", std::nullopt},
        {"<title>x</title><image> </image><cover>c</cover><artwork>w</artwork>", tags("", "x", "", "c")},
        {"<artist>$artist$</artist><title>$a+b$</title><year>$1999$</year>", tags("", "$a+b$", "", "", "")},
        {"<title  >  spaced  </title>", tags("", "spaced")},
        {"<title>a &amp;lt; b &#38; c &bogus; d &amp</title>", tags("", "a &lt; b &#38; c &bogus; d &amp")},
        {"<title><![CDATA[x &amp; y]]> &amp; z</title>", tags("", "x &amp; y & z")},
        {"<title><![CDATA[open &amp;</title>", tags("", "open &amp;")},
        {"<title attr=\"1\">T</title>", tags("", "T")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(parseNowPlayingXml(c.text)), describe(c.tags)) << c.text;
}

// Only the five named entities with a terminating semicolon are decoded, and names are
// case-sensitive. The decoding is a single left-to-right pass, so text produced by one entity is
// never decoded again: "&amp;lt;" yields "&lt;", not "<".
TEST(NowPlaying, XmlEntitiesDecodeInOrderWithoutDecodingTwice)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"&lt;b&gt; &quot;x&quot; &apos;y&apos; &amp;", "<b> \"x\" 'y' &"},
        {"&amp;lt;", "&lt;"},
        {"&amp;amp;", "&amp;"},
        {"&amp;quot;&lt;", "&quot;<"},
        {"&#38; &AMP; &lt", "&#38; &AMP; &lt"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeXmlEntities(c.in), c.out) << c.in;
}

// firstLine stops at the first CR or LF, so a leading CR gives an empty line. trimBlanks removes
// only spaces and tabs, so line breaks at either end survive.
TEST(NowPlaying, FirstLineAndTrim)
{
    EXPECT_EQ(firstLine("a\r\nb"), "a");
    EXPECT_EQ(firstLine("a\nb"), "a");
    EXPECT_EQ(firstLine("\rb"), "");
    EXPECT_EQ(firstLine("single"), "single");
    EXPECT_EQ(trimBlanks(" \t a b \t"), "a b");
    EXPECT_EQ(trimBlanks(" \t "), "");
    EXPECT_EQ(trimBlanks("\na\n"), "\na\n");
}

}  // namespace
