#include "engine/opusoggencoder.h"
#include "tests/engine/encodertestutil.h"
#include "tests/support/audiocheck.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using namespace std::string_literals;
using testing::OggPage;

std::string le32(uint32_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
            static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
}

std::string comment(const std::string& text)
{
    return le32(static_cast<uint32_t>(text.size())) + text;
}

uint16_t preSkipOf(const OggPage& headPage)
{
    const std::string& head = headPage.packets.at(0);
    return static_cast<uint16_t>(static_cast<uint8_t>(head.at(10)) |
                                 (static_cast<uint8_t>(head.at(11)) << 8));
}

TEST(OpusOggEncoder, HeaderPagesAreByteExact)
{
    struct Case {
        uint32_t rate;
        uint16_t channels;
        std::string title, artist, album, date;
        std::string expectedComments;
    };
    const Case cases[] = {
        {48000, 2, "", "", "", "", le32(0)},
        {24000, 1, "Tïtle", "Artist", "Album", "2024",
         le32(4) + comment("TITLE=Tïtle") + comment("ARTIST=Artist") + comment("ALBUM=Album") +
             comment("DATE=2024")},
        {16000, 2, "", "", "", "1999", le32(1) + comment("DATE=1999")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        OpusOggEncoder encoder;
        EncoderConfig config;
        config.sampleRate = c.rate;
        config.channels = c.channels;
        config.title = c.title;
        config.artist = c.artist;
        config.album = c.album;
        config.date = c.date;
        ASSERT_TRUE(encoder.open(config));
        EXPECT_EQ(encoder.config().sampleRate, c.rate);
        std::vector<uint8_t> out;
        ASSERT_TRUE(encoder.encode(nullptr, 0, out));
        std::vector<OggPage> pages;
        ASSERT_TRUE(testing::parseOgg(testing::toString(out), pages));
        ASSERT_EQ(pages.size(), 2u) << "each header on a page of its own";
        EXPECT_EQ(pages[0].flags, 0x02) << "beginning of stream";
        EXPECT_EQ(pages[1].flags, 0x00);
        EXPECT_EQ(pages[0].serial, pages[1].serial);
        for (const OggPage& page : pages) {
            EXPECT_EQ(page.granule, 0);
            ASSERT_EQ(page.packets.size(), 1u);
        }
        const uint16_t preSkip = preSkipOf(pages[0]);
        EXPECT_GT(preSkip, 0);
        EXPECT_LT(preSkip, 960);
        const std::string head = "OpusHead\x01"s + static_cast<char>(c.channels) +
                                 static_cast<char>(preSkip & 0xFF) + static_cast<char>(preSkip >> 8) +
                                 le32(c.rate) + "\x00\x00\x00"s;
        EXPECT_EQ(pages[0].packets[0], head);
        EXPECT_EQ(pages[1].packets[0], "OpusTags"s + comment("Quillonwave") + c.expectedComments);

        ASSERT_TRUE(encoder.encode(nullptr, 0, out));
        EXPECT_TRUE(out.empty()) << "headers are written once";
    }
}

TEST(OpusOggEncoder, GranulesCountPacketsAt48kHz)
{
    for (const uint32_t rate : {48000u, 24000u}) {
        SCOPED_TRACE(rate);
        OpusOggEncoder encoder;
        EncoderConfig config;
        config.sampleRate = rate;
        ASSERT_TRUE(encoder.open(config));
        const size_t frames = 100 * rate / 50;  // 100 packets of 20 ms
        const std::vector<float> tone = qwtest::sineTones({440.0, 660.0}, 0.3, rate, frames);
        std::string stream;
        std::vector<uint8_t> out;
        for (size_t at = 0; at < frames; at += 1152) {
            ASSERT_TRUE(encoder.encode(tone.data() + 2 * at, std::min<size_t>(1152, frames - at), out));
            stream += testing::toString(out);
        }
        std::vector<OggPage> pages;
        ASSERT_TRUE(testing::parseOgg(stream, pages));
        int64_t packets = 0;
        for (size_t i = 2; i < pages.size(); ++i) {
            packets += static_cast<int64_t>(pages[i].packets.size());
            EXPECT_EQ(pages[i].granule, 960 * packets) << "page " << i;
        }
        EXPECT_LE(packets, 100);
    }
}

// The stream ends on a real packet, and its granule makes decoders drop the padding: the decoded
// length equals what went in, whatever was left in the encoder.
TEST(OpusOggEncoder, EndOfStreamTrimsToTheExactLength)
{
    QW_REQUIRE_PROGRAM("ffmpeg");
    QW_REQUIRE_PROGRAM("opusinfo");
    struct Case {
        uint32_t rate;
        size_t frames;
    };
    const Case cases[] = {{48000, 48000}, {48000, 48010}, {48000, 48700},
                          {48000, 48900}, {24000, 24000}, {48000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const qwtest::TempDir folder;
        OpusOggEncoder encoder;
        EncoderConfig config;
        config.sampleRate = c.rate;
        ASSERT_TRUE(encoder.open(config));
        std::string stream;
        ASSERT_TRUE(testing::encodeStream(encoder, qwtest::sineTones({440.0, 660.0}, 0.3, c.rate, c.frames),
                                          1152, stream));
        std::vector<OggPage> pages;
        ASSERT_TRUE(testing::parseOgg(stream, pages));
        ASSERT_GT(pages.size(), 2u);
        const uint16_t preSkip = preSkipOf(pages[0]);
        const size_t lookahead = preSkip * c.rate / 48000;
        size_t packets = 0;
        for (size_t i = 2; i < pages.size(); ++i) {
            EXPECT_EQ((pages[i].flags & 0x04) != 0, i + 1 == pages.size())
                << "only the last page ends the stream";
            for (const std::string& packet : pages[i].packets) {
                EXPECT_FALSE(packet.empty());
                ++packets;
            }
        }
        const size_t frameSize = c.rate / 50;
        EXPECT_EQ(packets, std::max<size_t>(1, (c.frames + lookahead + frameSize - 1) / frameSize));
        EXPECT_EQ(pages.back().granule, static_cast<int64_t>(c.frames * 48000 / c.rate + preSkip));

        const std::string path = folder.file("end.opus");
        qwtest::writeFile(path, stream);
        const auto [code, report] = qwtest::runCommand({"opusinfo", path});
        EXPECT_EQ(code, 0) << report;
        EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
        std::vector<float> decoded;
        std::string log;
        ASSERT_TRUE(qwtest::decodeAudio(path, folder.path(), decoded, log)) << log;
        EXPECT_EQ(decoded.size() / 2, c.frames * 48000 / c.rate);
    }
}

}  // namespace
}  // namespace kestrelux
