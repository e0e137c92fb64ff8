/*
 * Checks the Vorbis encoder through the Ogg pages it writes. Opening a configuration and encoding
 * no samples gives the three header packets, whose fields and comments the first test reads back.
 * A flushed stream ends with an end-of-stream page and then refuses more input until close and
 * open start a new stream.
 */
#include "engine/vorbisencoder.h"
#include "tests/engine/encodertestutil.h"
#include "tests/support/audiocheck.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using testing::OggPage;
using testing::readLe32;

// Reads the comments out of a comment header. It skips the 7-byte type and signature, then the
// vendor string's 4-byte length and its text, then reads the count. Each comment is a 4-byte
// length followed by that many bytes. With a 10-byte vendor, the count sits at 7 + 4 + 10 = 21 and
// the first comment's length at 25.
std::vector<std::string> commentsOf(const std::string& packet)
{
    std::vector<std::string> comments;
    size_t at = 7;                   // "\x03vorbis"
    at += 4 + readLe32(packet, at);  // vendor
    const uint32_t count = readLe32(packet, at);
    at += 4;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t length = readLe32(packet, at);
        comments.push_back(packet.substr(at + 4, length));
        at += 4 + length;
    }
    return comments;
}

TEST(VorbisEncoder, HeadersCarryBitrateAndCommentsInOrder)
{
    struct Case {
        uint32_t rate;
        uint16_t channels;
        uint32_t kbps;
        std::string title, artist, album, date;
        std::vector<std::string> expectedComments;
    };
    // Empty title, artist, album or date fields add no comment at all. The encoder tag always
    // comes first and the rest keep this order.
    const Case cases[] = {
        {44100, 2, 128, "", "", "", "", {"ENCODER=Quillonwave"}},
        {48000,
         1,
         96,
         "Tïtle",
         "Artist",
         "Album",
         "2024",
         {"ENCODER=Quillonwave", "TITLE=Tïtle", "ARTIST=Artist", "ALBUM=Album", "DATE=2024"}},
        {32000, 2, 64, "", "", "Only Album", "", {"ENCODER=Quillonwave", "ALBUM=Only Album"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kbps);
        VorbisEncoder encoder;
        EncoderConfig config;
        config.sampleRate = c.rate;
        config.channels = c.channels;
        config.bitrateKbps = c.kbps;
        config.title = c.title;
        config.artist = c.artist;
        config.album = c.album;
        config.date = c.date;
        ASSERT_TRUE(encoder.open(config));
        std::vector<uint8_t> out;
        // With no samples, the call still writes the header pages.
        ASSERT_TRUE(encoder.encode(nullptr, 0, out));
        std::vector<OggPage> pages;
        ASSERT_TRUE(testing::parseOgg(testing::toString(out), pages));
        ASSERT_GE(pages.size(), 2u);
        // 0x02 is Ogg's beginning-of-stream flag.
        EXPECT_EQ(pages[0].flags, 0x02);
        ASSERT_EQ(pages[0].packets.size(), 1u) << "the identification header has its page";
        std::vector<std::string> packets;
        for (const OggPage& page : pages)
            packets.insert(packets.end(), page.packets.begin(), page.packets.end());
        // Identification, comment and setup headers, in that order.
        ASSERT_EQ(packets.size(), 3u);

        const std::string& identification = packets[0];
        ASSERT_EQ(identification.substr(0, 7), std::string("\x01vorbis"));
        // After the 7-byte signature and a 4-byte version, byte 11 holds the channel count and
        // bytes 12 to 15 the sample rate.
        EXPECT_EQ(static_cast<uint8_t>(identification[11]), c.channels);
        EXPECT_EQ(readLe32(identification, 12), c.rate);
        for (const size_t field : {16u, 20u, 24u})  // maximum, nominal, minimum
            EXPECT_EQ(readLe32(identification, field), c.kbps * 1000) << field;
        ASSERT_EQ(packets[1].substr(0, 7), std::string("\x03vorbis"));
        EXPECT_EQ(commentsOf(packets[1]), c.expectedComments);
        EXPECT_EQ(packets[2].substr(0, 7), std::string("\x05vorbis"));
    }
}

TEST(VorbisEncoder, FinishedStreamRefusesMoreUntilReopened)
{
    VorbisEncoder encoder;
    EncoderConfig config;
    config.variableBitrate = 1;
    ASSERT_TRUE(encoder.open(config));
    const std::vector<float> tone = qwtest::sineTones({440.0, 440.0}, 0.3, 44100, 4410);
    std::vector<uint8_t> out;
    ASSERT_TRUE(encoder.encode(tone.data(), 4410, out));
    ASSERT_TRUE(encoder.flush(out));
    std::vector<OggPage> pages;
    ASSERT_TRUE(testing::parseOgg(testing::toString(out), pages));
    ASSERT_FALSE(pages.empty());
    // 0x04 is Ogg's end-of-stream flag.
    EXPECT_EQ(pages.back().flags & 0x04, 0x04) << "end of stream";
    // The last granule position counts the 4410 sample frames fed in.
    EXPECT_EQ(pages.back().granule, 4410);

    // The refused calls leave out empty rather than holding the earlier pages.
    EXPECT_FALSE(encoder.encode(tone.data(), 100, out));
    EXPECT_FALSE(encoder.flush(out));
    EXPECT_TRUE(out.empty());
    encoder.close();
    // Only close followed by open makes the encoder usable again.
    ASSERT_TRUE(encoder.open(config));
    EXPECT_TRUE(encoder.encode(tone.data(), 100, out));
    EXPECT_FALSE(out.empty()) << "a new stream starts with its headers";
}

}  // namespace
}  // namespace kestrelux
