/*
 * Checks the text helpers used to build source requests: percent-encoding, Base64, status parsing,
 * song text, TLS schemes and header lines. Each table row streams its input into the failure
 * message, so the row that failed is named.
 */
#include "output/httptext.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using namespace std::string_literals;

// Only ASCII letters, digits and -._~ pass through. Every other byte becomes %XX in upper-case
// hex, including the slash, NUL and high bytes, so the UTF-8 ö turns into %C3%B6.
TEST(HttpText, UrlEncodeKeepsOnlyUnreservedBytes)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"a b", "a%20b"},
        {"/live.mp3", "%2Flive.mp3"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"Tom & Jerry=1+2?", "Tom%20%26%20Jerry%3D1%2B2%3F"},
        {"Mot\xC3\xB6rhead", "Mot%C3%B6rhead"},
        {"\0\r\n"s, "%00%0D%0A"},
        {"\xff", "%FF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlEncode(c.in), c.out) << c.in;
}

// The rows walk through the padding cases: one trailing byte gives two '=', two give one, three
// give none. The last row shows that the alphabet ends in + and /.
TEST(HttpText, Base64MatchesRfc4648)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"source:", "c291cmNlOg=="},
        {"\xfb\xff\xbf"s, "+/+/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base64Encode(c.in), c.out) << c.in;
    EXPECT_EQ(base64Encode(nullptr, 3), "");
}

// At most four digits after the first space are read, stopping at a non-digit, so 12345 gives 1234
// and 20x gives 20. Heads not starting with upper-case HTTP/, such as ICY, give 0.
TEST(HttpText, ParseHttpStatusReadsAtMostFourDigitsAfterTheFirstBlank)
{
    const struct {
        std::string head;
        int status;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", 200},
        {"HTTP/1.0 401 Unauthorized\r\n", 401},
        {"HTTP/2 403\r\n", 403},
        {"HTTP/1.1 12345 Odd\r\n", 1234},
        {"HTTP/1.1 20x\r\n", 20},
        {"HTTP/1.1 OK\r\n", 0},
        {"HTTP/1.1\r\n", 0},
        {"ICY 200 OK\r\n", 0},
        {"http/1.1 200 OK\r\n", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseHttpStatus(c.head), c.status) << c.head;
}

TEST(HttpText, SongTextAndSecureSchemes)
{
    StreamMetadata both;
    both.artist = "Artist";
    both.title = "Title";
    StreamMetadata artistOnly;
    artistOnly.artist = "Artist";
    StreamMetadata titleOnly;
    titleOnly.title = "Title";
    EXPECT_EQ(songText(both), "Artist - Title");
    EXPECT_EQ(songText(artistOnly), "Artist");
    EXPECT_EQ(songText(titleOnly), "Title");
    EXPECT_EQ(songText(StreamMetadata()), "");

    for (const char* secure : {"https", "rtmps"})
        EXPECT_TRUE(isSecureScheme(secure)) << secure;
    for (const char* plain : {"http", "rtmp", "HTTPS", "https ", ""})
        EXPECT_FALSE(isSecureScheme(plain)) << plain;
}

TEST(HttpText, HeaderLinesCannotBeSplitByTheirValues)
{
    std::string request;
    // CR, LF and NUL are dropped from the value, and an empty value adds no line at all.
    appendHeaderLine(request, "Ice-Name", "Radio\r\nX-Evil: 1\0"s);
    appendHeaderLine(request, "Ice-Genre", "");
    EXPECT_EQ(request, "Ice-Name: RadioX-Evil: 1\r\n");
}

}  // namespace
}  // namespace kestrelux
