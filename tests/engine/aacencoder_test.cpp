/*
 * Tests the AAC encoder at three levels. The static ADTS framing helper is checked against fixed
 * headers, and opening is tried with each bitrate offered for mono and stereo. A full encode is
 * then walked frame by frame through its ADTS headers and decoded with ffmpeg to check the length
 * and pitch. The encode test needs the ffmpeg program, which QW_REQUIRE_PROGRAM checks first.
 */
#include "engine/aacencoder.h"
#include "tests/engine/encodertestutil.h"
#include "tests/support/audiocheck.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using namespace std::string_literals;

TEST(AacEncoder, AdtsHeadersAreByteExact)
{
    struct Case {
        size_t size;
        uint32_t rate;
        uint16_t channels;
        std::string header;
    };
    // Each case appends a frame of 0xA5 bytes after an existing byte 0x11 and expects that byte
    // kept, then the seven-byte header, then the payload; a zero-length frame appends nothing.
    const Case cases[] = {
        {300, 48000, 2, "\xFF\xF1\x4C\x80\x26\x7F\xFC"s},  {300, 44100, 1, "\xFF\xF1\x50\x40\x26\x7F\xFC"s},
        {3000, 22050, 2, "\xFF\xF1\x5C\x81\x77\xFF\xFC"s},  // length above 2047 reaches byte 3
        {100, 11111, 2, "\xFF\xF1\x4C\x80\x0D\x7F\xFC"s},   // an unlisted rate takes the 48 kHz index
        {1, 96000, 1, "\xFF\xF1\x40\x40\x01\x1F\xFC"s},    {0, 48000, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> frame(c.size, 0xA5);
        std::vector<uint8_t> out = {0x11};
        AacEncoder::writeAdtsFrame(frame.data(), frame.size(), c.rate, c.channels, out);
        const std::string expected = "\x11"s + c.header + (c.size ? std::string(c.size, '\xA5') : "");
        EXPECT_EQ(testing::toString(out), expected);
    }
}

TEST(AacEncoder, OpensWithEveryOfferedBitrate)
{
    // The same AAC bitrate lists the validator offers for mono and stereo, so every offered choice
    // must open.
    const std::pair<uint16_t, std::vector<uint32_t>> lists[] = {
        {1, {48, 64, 96, 128, 160, 192}},
        {2, {96, 128, 160, 192, 256, 320}},
    };
    for (const uint32_t rate : {44100u, 48000u}) {
        for (const auto& [channels, bitrates] : lists) {
            for (const uint32_t kbps : bitrates) {
                SCOPED_TRACE(std::to_string(rate) + " Hz " + std::to_string(channels) + " ch " +
                             std::to_string(kbps));
                AacEncoder encoder;
                EncoderConfig config;
                config.sampleRate = rate;
                config.channels = channels;
                config.bitrateKbps = kbps;
                ASSERT_TRUE(encoder.open(config));
                EXPECT_EQ(encoder.config().bitrateKbps, kbps);
                // After close, config() reports 44100 Hz and 128 kbit/s whatever was opened, which
                // shows the earlier settings were dropped.
                encoder.close();
                EXPECT_EQ(encoder.config().sampleRate, 44100u) << "close forgets the settings";
                EXPECT_EQ(encoder.config().bitrateKbps, 128u);
            }
        }
    }
}

// A large block is more than the codec takes in one go; nothing of it may get lost.
TEST(AacEncoder, LargeBlocksAreEncodedWhole)
{
    QW_REQUIRE_PROGRAM("ffmpeg");
    struct Case {
        uint32_t rate;
        uint16_t channels;
        size_t blockFrames;
    };
    // Ten seconds in one call, blocks of 5000 frames, and single-frame calls; the single-frame
    // case encodes only half a second to stay short.
    const Case cases[] = {{48000, 2, 10 * 48000}, {44100, 1, 5000}, {44100, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blockFrames);
        const qwtest::TempDir folder;
        AacEncoder encoder;
        EncoderConfig config;
        config.sampleRate = c.rate;
        config.channels = c.channels;
        ASSERT_TRUE(encoder.open(config));
        // E.g. 48000 Hz gives 480000 frames, while 44100 Hz with blocks of 1 gives 22050.
        const size_t frames = c.blockFrames == 1 ? c.rate / 2 : 10 * c.rate;
        const std::vector<double> tones(c.channels, 1000.0);
        std::string stream;
        ASSERT_TRUE(testing::encodeStream(encoder, qwtest::sineTones(tones, 0.5, c.rate, frames),
                                          c.blockFrames, stream));

        // Walk the ADTS frames: every header agrees and the lengths chain to the end.
        size_t at = 0;
        size_t count = 0;
        std::string first;
        // Stops once fewer than seven bytes remain; the check after the loop then requires the
        // frames to end exactly at the stream's end.
        while (at + 7 <= stream.size()) {
            const std::string header = stream.substr(at, 7);
            // The 13-bit frame length, header included: the two low bits of byte 3, all of byte 4
            // and the three high bits of byte 5; it must exceed 7 or the walk could stall.
            const size_t length = ((static_cast<uint8_t>(header[3]) & 0x03u) << 11) |
                                  (static_cast<uint8_t>(header[4]) << 3) |
                                  (static_cast<uint8_t>(header[5]) >> 5);
            if (first.empty()) first = header;
            ASSERT_EQ(header.substr(0, 3), first.substr(0, 3)) << "frame " << count;
            // The top two bits of byte 3 must be 0x40 for mono and 0x80 for stereo in every frame.
            ASSERT_EQ(static_cast<uint8_t>(header[3]) & 0xC0, c.channels == 1 ? 0x40 : 0x80);
            ASSERT_GT(length, 7u);
            at += length;
            ++count;
        }
        EXPECT_EQ(at, stream.size());
        // Codec frames of 1024 samples, rounded up: 480000 frames give 469.
        const size_t codecFrames = (frames + 1023) / 1024;
        EXPECT_GE(count, codecFrames);
        EXPECT_LE(count, codecFrames + 2);  // the codec's priming frame and its tail

        const std::string path = folder.file("tone.aac");
        qwtest::writeFile(path, stream);
        std::vector<float> decoded;
        std::string log;
        ASSERT_TRUE(qwtest::decodeAudio(path, folder.path(), decoded, log)) << log;
        // Decoded audio may be longer than the input, never shorter.
        EXPECT_GE(decoded.size() / c.channels, frames);
        // Pitch is measured over a fifth of a second around the middle, away from the start and
        // the tail.
        const size_t middle = decoded.size() / c.channels / 2;
        EXPECT_NEAR(
            qwtest::toneFrequency(decoded, c.channels, 0, c.rate, middle - c.rate / 10, middle + c.rate / 10),
            1000.0, 1.0);
    }
}

}  // namespace
}  // namespace kestrelux
