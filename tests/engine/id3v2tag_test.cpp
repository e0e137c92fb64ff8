/*
 * Checks that buildId3v2Tag produces an exact ID3v2.4 byte sequence: a 10-byte header whose
 * synchsafe size covers the frames, then one text frame per non-empty field.
 */
#include "engine/id3v2tag.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

std::string frame(const std::string& id, const std::string& sizeBytes, const std::string& text)
{
    // The size field is the four-byte size string given by each case. It is followed by two zero
    // flag bytes and the text-encoding byte 3, so a frame's size counts that byte plus the text.
    return id + sizeBytes + std::string("\x00\x00\x03", 3) + text;
}

TEST(Id3v2Tag, FramesAreByteExact)
{
    using namespace std::string_literals;
    const std::string encoder = frame("TSSE", "\x00\x00\x00\x0C"s, "Quillonwave");
    const std::string long200(200, 'x');  // size 201 needs two synchsafe digits: 0x01 0x49
    struct Case {
        const char* name;
        std::string title, artist, album, date, encoderText;
        std::string expected;
    };
    // Title only: TIT2 is 10 + 4 bytes and TSSE is 10 + 12, so the tag size is 36. The long
    // title's frame is 10 + 201 = 211, written as 0x01 0x53 because 1 * 128 + 83 = 211.
    const Case cases[] = {
        {"title only", "abc", "", "", "", "Quillonwave",
         "ID3\x04\x00\x00\x00\x00\x00\x24"s + frame("TIT2", "\x00\x00\x00\x04"s, "abc") + encoder},
        {"all five in order", "T", "Ar", "Alb", "2024", "Quillonwave",
         "ID3\x04\x00\x00\x00\x00\x00\x4C"s + frame("TIT2", "\x00\x00\x00\x02"s, "T") +
             frame("TPE1", "\x00\x00\x00\x03"s, "Ar") + frame("TALB", "\x00\x00\x00\x04"s, "Alb") +
             frame("TDRC", "\x00\x00\x00\x05"s, "2024") + encoder},
        {"utf-8 length in bytes", "", "Björk", "", "", "",
         "ID3\x04\x00\x00\x00\x00\x00\x11"s + frame("TPE1", "\x00\x00\x00\x07"s, "Björk")},
        {"synchsafe sizes", long200, "", "", "", "",
         "ID3\x04\x00\x00\x00\x00\x01\x53"s + frame("TIT2", "\x00\x00\x01\x49"s, long200)},
        {"nothing", "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // When every field is empty, the encoder text included, the tag must be empty, not a bare
        // header.
        const auto tag = buildId3v2Tag(c.title, c.artist, c.album, c.date, c.encoderText);
        EXPECT_EQ(std::string(tag.begin(), tag.end()), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace kestrelux
