/*
 * Checks that Mp3Encoder writes its ID3 tag in front of the first encoded output exactly once,
 * whether the first block is short or a full 1152 frames. The tag must be absent when no title is
 * set, or when flush comes before any encode. Each case opens a fresh encoder, encodes a first
 * block and five more, flushes, and joins all output into one stream for the checks.
 */
#include "engine/mp3encoder.h"
#include "tests/engine/encodertestutil.h"
#include "tests/support/audiocheck.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using namespace std::string_literals;

// The tag leads the first output once, whatever the library returned; never in a flush.
TEST(Mp3Encoder, TagLeadsTheFirstOutputOnce)
{
    // Exact tag bytes expected at the start of the first output when the title is "abc".
    const std::string titleTag = "ID3\x04\x00\x00\x00\x00\x00\x24TIT2\x00\x00\x00\x04\x00\x00\x03"
                                 "abcTSSE\x00\x00\x00\x0C\x00\x00\x03Quillonwave"s;
    // The interleaved tone is long enough for the largest block, and every encode call reads from
    // its start.
    const std::vector<float> tone = qwtest::sineTones({440.0, 440.0}, 0.5, 44100, 1152);
    struct Case {
        const char* name;
        const char* title;
        size_t firstFrames;  // 0: flush without encoding
        std::string expectedTag;
    };
    const Case cases[] = {
        {"tag with a short first block", "abc", 10, titleTag},
        {"tag with a full first block", "abc", 1152, titleTag},
        {"no tags", "", 1152, ""},
        {"flush first", "abc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp3Encoder encoder;
        EncoderConfig config;
        config.title = c.title;
        ASSERT_TRUE(encoder.open(config));
        std::string stream;
        std::vector<uint8_t> out;
        // With firstFrames of 0 nothing is encoded, so the only output comes from flush, and it
        // must carry no tag even though a title is set.
        if (c.firstFrames > 0) {
            ASSERT_TRUE(encoder.encode(tone.data(), c.firstFrames, out));
            const std::string first = testing::toString(out);
            EXPECT_EQ(first.substr(0, c.expectedTag.size()), c.expectedTag);
            stream += first;
            for (int i = 0; i < 5; ++i) {
                ASSERT_TRUE(encoder.encode(tone.data(), 1152, out));
                stream += testing::toString(out);
            }
        }
        ASSERT_TRUE(encoder.flush(out));
        stream += testing::toString(out);
        // "ID3" occurs at offset 0 only when a tag is expected, and the search from offset 1 shows
        // it appears nowhere else, flushed output included.
        EXPECT_EQ(stream.find("ID3"), c.expectedTag.empty() ? std::string::npos : 0);
        EXPECT_EQ(stream.find("ID3", 1), std::string::npos);
        const size_t audio = c.expectedTag.size();
        ASSERT_GT(stream.size(), audio + 1);
        // Right after the tag (offset 0 when there is none) the stream must begin with an MPEG
        // audio frame sync: a 0xFF byte followed by a byte with its top three bits set.
        EXPECT_EQ(static_cast<uint8_t>(stream[audio]), 0xFF) << "an MPEG frame follows the tag";
        EXPECT_EQ(static_cast<uint8_t>(stream[audio + 1]) & 0xE0, 0xE0);
    }
}

}  // namespace
}  // namespace kestrelux
