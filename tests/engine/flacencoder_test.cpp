/*
 * Tests the FLAC encoder against the flac and metaflac command-line tools. It covers conversion of
 * float samples to 16-bit integers, the stream-info block that is only correct once encoding
 * finishes, and which Vorbis comments are written. writeFlac encodes through encodeStream and
 * requires a 34-byte patch at offset 8. It can keep the unpatched 42-byte head, then splices the
 * patch in and writes out.flac. lines splits tool output into a list so it can be compared
 * directly.
 */
#include "engine/flacencoder.h"
#include "tests/engine/encodertestutil.h"
#include "tests/support/audiocheck.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

namespace kestrelux {
namespace {

// Encodes, applies the header patch as the recorder does, and writes the file.
std::string writeFlac(FlacEncoder& encoder, const std::vector<float>& samples, const qwtest::TempDir& folder,
                      std::string* unpatchedHead = nullptr)
{
    std::string stream;
    EXPECT_TRUE(testing::encodeStream(encoder, samples, 1152, stream));
    const HeaderPatch patch = encoder.headerPatch();
    EXPECT_EQ(patch.offset, 8u);
    EXPECT_EQ(patch.bytes.size(), 34u);
    // 42 bytes cover the 8 bytes that start the stream plus the 34-byte stream-info body that the
    // patch replaces.
    if (unpatchedHead) *unpatchedHead = stream.substr(0, 42);
    // The patch is spliced in only when it has the expected size and the stream is longer than the
    // head, so replace stays in range.
    if (patch.bytes.size() == 34u && stream.size() > 42)
        stream.replace(patch.offset, patch.bytes.size(), testing::toString(patch.bytes));
    const std::string path = folder.file("out.flac");
    qwtest::writeFile(path, stream);
    return path;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

TEST(FlacEncoder, SamplesRoundHalfAwayFromZeroAndClamp)
{
    QW_REQUIRE_PROGRAM("flac");
    // The cases show a scale of 32767 with rounding away from zero. 0.5 becomes 16383.5 and rounds
    // to 16384, while 3e-5 becomes about 0.98 and rounds to 1. Values beyond ±1, and -1.0 itself,
    // end at ±32767, never -32768.
    const std::pair<float, int16_t> cases[] = {
        {1.5f, 32767}, {-1.5f, -32767}, {0.5f, 16384}, {-0.5f, -16384}, {1.0f, 32767},  {-1.0f, -32767},
        {0.0f, 0},     {0.25f, 8192},   {3.0e-5f, 1},  {-1.0e-5f, 0},   {0.75f, 24575}, {-0.75f, -24575},
    };
    std::vector<float> samples;
    for (const auto& [value, expected] : cases)
        samples.push_back(value);
    const qwtest::TempDir folder;
    FlacEncoder encoder;
    EncoderConfig config;
    config.channels = 1;
    ASSERT_TRUE(encoder.open(config));
    const std::string path = writeFlac(encoder, samples, folder);
    const std::string raw = folder.file("out.raw");
    // The tool decodes to raw little-endian signed samples, two bytes each. That is why the output
    // must be exactly twice the number of cases.
    const auto [code, output] = qwtest::runCommand({"flac", "-d", "--silent", "--force-raw-format",
                                                    "--endian=little", "--sign=signed", "-o", raw, path});
    ASSERT_EQ(code, 0) << output;
    const std::string bytes = qwtest::readFile(raw);
    ASSERT_EQ(bytes.size(), std::size(cases) * 2);
    for (size_t i = 0; i < std::size(cases); ++i) {
        int16_t decoded = 0;
        std::memcpy(&decoded, bytes.data() + 2 * i, 2);
        EXPECT_EQ(decoded, cases[i].second) << cases[i].first;
    }
}

TEST(FlacEncoder, HeaderPatchHoldsTheFinalStreamInfo)
{
    QW_REQUIRE_PROGRAM("flac");
    QW_REQUIRE_PROGRAM("metaflac");
    struct Case {
        uint32_t rate;
        uint16_t channels;
        int32_t quality;
        size_t frames;
        const char* blockSize;  // levels 0 to 2 use 1152, the others 4096
    };
    // None of the frame counts is a multiple of its block size, so each stream ends on a short
    // block.
    const Case cases[] = {
        {44100, 2, 3, 10000, "4096"}, {22050, 1, 11, 4096 * 3 + 1, "1152"}, {48000, 2, 6, 5000, "1152"},
        {32000, 2, 5, 5000, "4096"},  {44100, 1, -2, 7000, "4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const qwtest::TempDir folder;
        FlacEncoder encoder;
        EncoderConfig config;
        config.sampleRate = c.rate;
        config.channels = c.channels;
        config.quality = c.quality;
        ASSERT_TRUE(encoder.open(config));
        const std::vector<double> tones(c.channels, 997.0);
        std::string head;
        const std::string path =
            writeFlac(encoder, qwtest::sineTones(tones, 0.4, c.rate, c.frames), folder, &head);
        // These bytes hold the "fLaC" marker followed by the header of a 34-byte stream-info
        // block.
        EXPECT_EQ(head.substr(0, 8), std::string("fLaC\x00\x00\x00\x22", 8))
            << "STREAMINFO is the first block";
        // The head written at the start must differ from the final patch, because totals such as
        // the sample count are only known when encoding finishes.
        EXPECT_NE(head.substr(8), testing::toString(encoder.headerPatch().bytes))
            << "only the finish knows it";

        const auto [code, info] = qwtest::runCommand(
            {"metaflac", "--show-min-blocksize", "--show-max-blocksize", "--show-sample-rate",
             "--show-channels", "--show-bps", "--show-total-samples", path});
        ASSERT_EQ(code, 0) << info;
        const std::vector<std::string> expected = {c.blockSize,
                                                   c.blockSize,
                                                   std::to_string(c.rate),
                                                   std::to_string(c.channels),
                                                   "16",
                                                   std::to_string(c.frames)};
        EXPECT_EQ(lines(info), expected);
        const auto [testCode, testOutput] = qwtest::runCommand({"flac", "-t", "--silent", path});
        // flac -t decodes the whole file and fails on a wrong signature or sample count.
        EXPECT_EQ(testCode, 0) << testOutput;  // checks the MD5 signature and the sample count
        const auto [md5Code, md5] = qwtest::runCommand({"metaflac", "--show-md5sum", path});
        // An all-zero signature would mean the encoder never filled it in.
        EXPECT_NE(md5, "00000000000000000000000000000000\n");

        encoder.close();
        // close drops the patch, so a closed encoder offers nothing to splice.
        EXPECT_TRUE(encoder.headerPatch().bytes.empty());
    }
}

TEST(FlacEncoder, VorbisCommentsOnlyForTagsSet)
{
    QW_REQUIRE_PROGRAM("metaflac");
    struct Case {
        std::string title, artist, album, date;
        std::vector<std::string> expected;
    };
    // The rows are no tags, only a date, and all four tags. The exported order is TITLE, ARTIST,
    // ALBUM, DATE, with empty tags left out.
    const Case cases[] = {
        {"", "", "", "", {}},
        {"", "", "", "2024", {"DATE=2024"}},
        {"Tïtle", "Artist", "Album", "1999", {"TITLE=Tïtle", "ARTIST=Artist", "ALBUM=Album", "DATE=1999"}},
    };
    for (const Case& c : cases) {
        const qwtest::TempDir folder;
        FlacEncoder encoder;
        EncoderConfig config;
        config.title = c.title;
        config.artist = c.artist;
        config.album = c.album;
        config.date = c.date;
        ASSERT_TRUE(encoder.open(config));
        const std::string path =
            writeFlac(encoder, qwtest::sineTones({440.0, 440.0}, 0.3, 44100, 2000), folder);
        // Without tags libFLAC still writes a comment block of its own, holding only its vendor string.
        const auto [listCode, blocks] =
            qwtest::runCommand({"metaflac", "--list", "--block-type=VORBIS_COMMENT", path});
        // The comment count includes only the tags, never the vendor string, so the first row
        // expects "comments: 0".
        EXPECT_NE(blocks.find("comments: " + std::to_string(c.expected.size()) + "\n"), std::string::npos)
            << blocks;
        const auto [code, tags] = qwtest::runCommand({"metaflac", "--export-tags-to=-", path});
        EXPECT_EQ(lines(tags), c.expected);
    }
}

}  // namespace
}  // namespace kestrelux
