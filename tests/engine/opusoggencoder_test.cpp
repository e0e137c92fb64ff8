/*
 * Tests the Ogg output of OpusOggEncoder. The OpusHead and OpusTags header pages must be
 * byte-exact, and granule positions must count 48 kHz samples. The end-of-stream page must carry a
 * granule that trims decoding to the input length. Retitling must chain a new logical stream
 * without changing the decoded audio. Pages are split with testing::parseOgg, and the last two
 * tests also check the files with the opusinfo and ffmpeg programs.
 */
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

// Four bytes of value, least significant first, as the header fields store integers.
std::string le32(uint32_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
            static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
}

// One comment field as OpusTags stores it: its byte length as le32, then the text with no
// terminator.
std::string comment(const std::string& text)
{
    return le32(static_cast<uint32_t>(text.size())) + text;
}

// Reads the 16-bit little-endian pre-skip at bytes 10 and 11 of the OpusHead packet, after the
// 8-byte magic, the version and the channel count. at() throws if the page has no packet or a
// short one.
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
    // The expected tags list only the non-empty fields, in the order TITLE, ARTIST, ALBUM, DATE,
    // after a count of them. The vendor string before the count is "Quillonwave" in every case.
    // Non-ASCII UTF-8 in a title is stored byte for byte.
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
        // Encoding zero frames yields just the two header pages.
        ASSERT_TRUE(encoder.encode(nullptr, 0, out));
        std::vector<OggPage> pages;
        ASSERT_TRUE(testing::parseOgg(testing::toString(out), pages));
        ASSERT_EQ(pages.size(), 2u) << "each header on a page of its own";
        // Header pages carry granule 0, and flag 0x02 marks the first page of a logical stream.
        EXPECT_EQ(pages[0].flags, 0x02) << "beginning of stream";
        EXPECT_EQ(pages[1].flags, 0x00);
        EXPECT_EQ(pages[0].serial, pages[1].serial);
        for (const OggPage& page : pages) {
            EXPECT_EQ(page.granule, 0);
            ASSERT_EQ(page.packets.size(), 1u);
        }
        const uint16_t preSkip = preSkipOf(pages[0]);
        // The pre-skip comes from the encoder, so it is read back and only bounded: above 0 and
        // below one 20 ms packet of 960 samples.
        EXPECT_GT(preSkip, 0);
        EXPECT_LT(preSkip, 960);
        // The OpusHead layout is the magic with version 1, the channel count, the pre-skip and the
        // input rate as given. Three zero bytes follow, for output gain and channel mapping family
        // 0.
        const std::string head = "OpusHead\x01"s + static_cast<char>(c.channels) +
                                 static_cast<char>(preSkip & 0xFF) + static_cast<char>(preSkip >> 8) +
                                 le32(c.rate) + "\x00\x00\x00"s;
        EXPECT_EQ(pages[0].packets[0], head);
        EXPECT_EQ(pages[1].packets[0], "OpusTags"s + comment("Quillonwave") + c.expectedComments);

        // A second call with no frames must yield nothing, so the headers are not repeated.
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
        // 20 ms is rate/50 frames (960 at 48 kHz, 480 at 24 kHz), so 100 packets need 96000 or
        // 48000 frames.
        const size_t frames = 100 * rate / 50;  // 100 packets of 20 ms
        const std::vector<float> tone = qwtest::sineTones({440.0, 660.0}, 0.3, rate, frames);
        std::string stream;
        std::vector<uint8_t> out;
        for (size_t at = 0; at < frames; at += 1152) {
            // The input is interleaved stereo, so frame at begins at sample 2 * at, and the last
            // block is whatever remains.
            ASSERT_TRUE(encoder.encode(tone.data() + 2 * at, std::min<size_t>(1152, frames - at), out));
            stream += testing::toString(out);
        }
        std::vector<OggPage> pages;
        ASSERT_TRUE(testing::parseOgg(stream, pages));
        int64_t packets = 0;
        // Audio pages begin at index 2. Each page's granule counts every packet up to its end at
        // 960 per packet, whatever the input rate, because Opus granules run at 48 kHz.
        for (size_t i = 2; i < pages.size(); ++i) {
            packets += static_cast<int64_t>(pages[i].packets.size());
            EXPECT_EQ(pages[i].granule, 960 * packets) << "page " << i;
        }
        // No flush is called, so samples still buffered in the encoder need not have reached a
        // page, and at most 100 packets may appear.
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
    // The lengths fall on and off 960-frame boundaries, and the cases add a lower rate and an
    // empty stream.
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
        // The pre-skip converted to input frames; at 24000 Hz it is halved.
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
        // The encoder must emit just enough 20 ms packets to cover the input plus the lookahead,
        // and at least one even for empty input. With 48000 frames at 48 kHz and a lookahead
        // between 1 and 959 this is (48000 + lookahead + 959) / 960 = 51. With 0 frames it is 1.
        const size_t frameSize = c.rate / 50;
        EXPECT_EQ(packets, std::max<size_t>(1, (c.frames + lookahead + frameSize - 1) / frameSize));
        // The final granule is the input length in 48 kHz samples plus the pre-skip, so decoders
        // discard everything past the real end. For example, 24000 frames at 24000 Hz give 48000 +
        // preSkip.
        EXPECT_EQ(pages.back().granule, static_cast<int64_t>(c.frames * 48000 / c.rate + preSkip));

        const std::string path = folder.file("end.opus");
        qwtest::writeFile(path, stream);
        // opusinfo must accept the file with exit code 0 and print no warning.
        const auto [code, report] = qwtest::runCommand({"opusinfo", path});
        EXPECT_EQ(code, 0) << report;
        EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
        std::vector<float> decoded;
        std::string log;
        ASSERT_TRUE(qwtest::decodeAudio(path, folder.path(), decoded, log)) << log;
        // The decoded audio is treated as two channels at 48 kHz, so its frame count must equal
        // the input length converted to 48 kHz.
        EXPECT_EQ(decoded.size() / 2, c.frames * 48000 / c.rate);
    }
}

// Returns the OpusTags packet, the only packet on a logical stream's second page.
std::string commentsOf(const OggPage& tagsPage)
{
    return tagsPage.packets.at(0);
}

// A title change inside a running stream: the logical stream ends after the next packet and a new
// one (new serial) begins whose OpusTags name the title; the listener's decoder hears the same audio
// as from a stream without title changes, sample for sample in length and without a gap.
TEST(OpusOggEncoder, ARetitleChainsANewLogicalStreamWithoutAGap)
{
    QW_REQUIRE_PROGRAM("ffmpeg");
    QW_REQUIRE_PROGRAM("opusinfo");
    const qwtest::TempDir folder;
    // Three seconds plus 500 frames, so the end does not fall on a 960-frame packet boundary.
    constexpr size_t kFrames = 3 * 48000 + 500;
    constexpr size_t kBlock = 1152;
    const std::vector<float> tone = qwtest::sineTones({440.0, 660.0}, 0.3, 48000, kFrames);
    EncoderConfig config;
    config.sampleRate = 48000;
    config.title = "Opening";
    // Metadata for the two title changes. The expected tags below show which field becomes TITLE,
    // ARTIST, ALBUM and DATE, and that empty fields are left out.
    const std::vector<StreamMetadata> titles = {{"Bj\xC3\xB6rk", "Army of Me", "Post", "", "1995"},
                                                {"", "Only a Title", "", "", ""}};

    // Encodes the same tone once without and once with title changes, in 1152-frame blocks
    // followed by a flush, so the two streams can be compared. An ASSERT failing inside the lambda
    // returns only from the lambda.
    auto encodeAll = [&](bool retitled, std::string& stream) {
        OpusOggEncoder encoder;
        ASSERT_TRUE(encoder.open(config));
        std::vector<uint8_t> out;
        size_t changes = 0;
        for (size_t at = 0; at < kFrames; at += kBlock) {
            // a title change every second, one right after the other the second time
            if (retitled && changes < titles.size() && at >= (changes + 1) * 48000) {
                // The first change lands on the first block starting at or after frame 48000 and
                // the second at or after 96000. Each retitle takes effect before that block is
                // encoded.
                ASSERT_TRUE(encoder.retitle(titles[changes]));
                ++changes;
            }
            ASSERT_TRUE(encoder.encode(tone.data() + 2 * at, std::min(kBlock, kFrames - at), out));
            stream += testing::toString(out);
        }
        ASSERT_TRUE(encoder.flush(out));
        stream += testing::toString(out);
    };
    std::string plain;
    std::string chained;
    encodeAll(false, plain);
    encodeAll(true, chained);

    std::vector<OggPage> pages;
    ASSERT_TRUE(testing::parseOgg(chained, pages));
    // Each link begins on a page carrying the beginning-of-stream flag 0x02.
    std::vector<size_t> starts;  // the head page of each logical stream
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].flags & 0x02) starts.push_back(i);
    }
    // The opening stream plus one stream for each of the two title changes.
    ASSERT_EQ(starts.size(), 3u);
    const std::string expectedTags[] = {
        "OpusTags" + comment("Quillonwave") + le32(1) + comment("TITLE=Opening"),
        "OpusTags" + comment("Quillonwave") + le32(4) + comment("TITLE=Army of Me") +
            comment("ARTIST=Bj\xC3\xB6rk") + comment("ALBUM=Post") + comment("DATE=1995"),
        "OpusTags" + comment("Quillonwave") + le32(1) + comment("TITLE=Only a Title"),
    };
    for (size_t link = 0; link < starts.size(); ++link) {
        SCOPED_TRACE(link);
        const size_t first = starts[link];
        const size_t end = link + 1 < starts.size() ? starts[link + 1] : pages.size();
        // Each link has at least its head page, its tags page and one audio page.
        ASSERT_GE(end - first, 3u);
        EXPECT_EQ(commentsOf(pages[first + 1]), expectedTags[link]);
        // Serials must differ between neighbouring links; the modulo also compares the last link
        // with the first.
        EXPECT_NE(pages[first].serial, pages[starts[(link + 1) % starts.size()]].serial);
        for (size_t i = first; i < end; ++i) {
            EXPECT_EQ(pages[i].serial, pages[first].serial);
            // Within a link every page shares the serial, and only the link's final page carries
            // the end-of-stream flag 0x04.
            EXPECT_EQ((pages[i].flags & 0x04) != 0, i + 1 == end) << "page " << i << ": only the last ends";
        }
        // The stream after a change plays on where the one before ended: its first packets repeat
        // the last ones before it and its pre-skip hides them.
        if (link > 0) {
            // Where the previous link's audio ended, in 48 kHz samples: its last granule minus its
            // own pre-skip.
            const int64_t endedAt = pages[first - 1].granule - preSkipOf(pages[starts[link - 1]]);
            // A pre-skip of four 960-sample packets hides the four repeated packets at the start
            // of the new link.
            EXPECT_EQ(preSkipOf(pages[first]), 4 * 960);
            int64_t packets = 0;
            // Walks the link's audio pages from its third page on. The last page of the final link
            // is left out, because its granule is trimmed to the end of the input rather than a
            // whole packet count.
            for (size_t i = first + 2; i + 1 < end || (i < end && link + 1 < starts.size()); ++i) {
                packets += static_cast<int64_t>(pages[i].packets.size());
                // After four packets the granule is endedAt + 3840, and subtracting the 3840
                // pre-skip gives exactly endedAt. The repeated packets therefore end where the
                // previous link ended, and the fifth packet continues from there.
                EXPECT_EQ(pages[i].granule, endedAt + 960 * packets) << "page " << i;
            }
        }
    }

    const std::string plainPath = folder.file("plain.opus");
    const std::string chainedPath = folder.file("chained.opus");
    qwtest::writeFile(plainPath, plain);
    qwtest::writeFile(chainedPath, chained);
    const auto [code, report] = qwtest::runCommand({"opusinfo", chainedPath});
    EXPECT_EQ(code, 0) << report;
    EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
    // Decoding the chained file must report no errors.
    EXPECT_EQ(qwtest::decodeErrors(chainedPath), "");
    std::vector<float> heard;
    std::vector<float> reference;
    std::string log;
    ASSERT_TRUE(qwtest::decodeAudio(plainPath, folder.path(), reference, log)) << log;
    ASSERT_TRUE(qwtest::decodeAudio(chainedPath, folder.path(), heard, log)) << log;
    // The same decoded length as the unbroken stream means there is neither a gap nor a repeat at
    // either change.
    ASSERT_EQ(heard.size(), reference.size()) << "a gap or a repeat at a title change";
    EXPECT_EQ(heard.size() / 2, kFrames);
    float largest = 0.0f;
    // The largest sample-by-sample difference between the two decodings.
    for (size_t i = 0; i < heard.size(); ++i) largest = std::max(largest, std::abs(heard[i] - reference[i]));
    EXPECT_LT(largest, 0.05f) << "the audio across a title change differs from the unbroken stream";
}

}  // namespace
}  // namespace kestrelux
