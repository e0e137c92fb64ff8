/*
 * Checks the FLV tag helpers against exact bytes: finding an ADTS frame in a buffer, the two-byte
 * AAC configuration and its sequence header, the audio and video tag bodies, and the metadata
 * payload. Inputs are built by hand, such as an ADTS header made from a frame length. The metadata
 * is read back with the amf0 readers and a small walker, so each property name and value can be
 * compared in order.
 */
#include "output/amf0.h"
#include "output/flvtags.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrelux {
namespace {

using Bytes = std::vector<uint8_t>;

// A 7-byte ADTS header (no CRC) for a frame of the given total length.
Bytes adtsHeader(size_t frameLength, bool crc = false)
{
    // The 13-bit frame length is spread over three bytes: its top 2 bits go in byte 3, the next 8
    // in byte 4, and the low 3 in the top of byte 5. For length 10, byte 3 is 0x80, byte 4 is 0x01
    // and byte 5 is 0x5F. Only byte 1 depends on crc.
    return {0xFF,
            static_cast<uint8_t>(crc ? 0xF0 : 0xF1),
            0x50,
            static_cast<uint8_t>(0x80 | ((frameLength >> 11) & 0x03)),
            static_cast<uint8_t>(frameLength >> 3),
            static_cast<uint8_t>(((frameLength & 0x07) << 5) | 0x1F),
            0xFC};
}

TEST(FlvTags, InspectAdts)
{
    struct Case {
        const char* name;
        Bytes bytes;
        flv::AdtsFrame result;
        size_t length;
    };
    // Seven header bytes plus three payload bytes match the announced length of 10, so this buffer
    // is the only Complete case.
    Bytes whole = adtsHeader(10);
    whole.insert(whole.end(), {1, 2, 3});
    const Case cases[] = {
        {"complete", whole, flv::AdtsFrame::Complete, 10},
        {"incomplete", adtsHeader(10), flv::AdtsFrame::NeedMore, 0},
        {"length below the header", adtsHeader(6), flv::AdtsFrame::NeedMore, 0},
        {"largest length", adtsHeader(8191), flv::AdtsFrame::NeedMore, 0},
        {"with CRC", adtsHeader(10, true), flv::AdtsFrame::HasCrc, 0},
        {"no sync byte", {0x00, 0xF1, 0, 0, 0, 0, 0}, flv::AdtsFrame::Invalid, 0},
        {"half a sync word", {0xFF, 0xE1, 0, 0, 0, 0, 0}, flv::AdtsFrame::Invalid, 0},
        {"ID3 tag", {'I', 'D', '3', 4, 0, 0, 0}, flv::AdtsFrame::Invalid, 0},
    };
    for (const Case& c : cases) {
        // length starts at 99, so each case also shows that inspectAdts sets length to 0 whenever
        // the result is not Complete.
        size_t length = 99;
        EXPECT_EQ(flv::inspectAdts(c.bytes.data(), c.bytes.size(), length), c.result) << c.name;
        EXPECT_EQ(length, c.length) << c.name;
    }
}

TEST(FlvTags, AudioSpecificConfig)
{
    struct Case {
        uint32_t rate;
        uint16_t channels;
        uint8_t first, second;
    };
    const Case cases[] = {
        {44100, 2, 0x12, 0x10}, {48000, 1, 0x11, 0x88}, {48000, 2, 0x11, 0x90}, {96000, 2, 0x10, 0x10},
        {22050, 2, 0x13, 0x90}, {7350, 1, 0x16, 0x08},  {12345, 2, 0x11, 0x90},  // unknown rate: 48000
        {32000, 6, 0x12, 0x90},                                                  // not mono: stereo
    };
    for (const Case& c : cases) {
        const auto config = flv::audioSpecificConfig(c.rate, c.channels);
        EXPECT_EQ(config[0], c.first) << c.rate << "/" << c.channels;
        EXPECT_EQ(config[1], c.second) << c.rate << "/" << c.channels;
    }
    // The sequence header is a first byte that differs between stereo (0xAF) and mono (0xAE), then
    // 0x00, then the same two configuration bytes as above.
    EXPECT_EQ(flv::aacSequenceHeader(44100, 2), (Bytes{0xAF, 0x00, 0x12, 0x10}));
    EXPECT_EQ(flv::aacSequenceHeader(48000, 1), (Bytes{0xAE, 0x00, 0x11, 0x88}));
}

TEST(FlvTags, MediaBodies)
{
    Bytes frame = adtsHeader(10);
    frame.insert(frame.end(), {7, 8, 9});
    // The 10-byte frame loses its 7-byte header, so only 7, 8, 9 follow the two leading bytes. The
    // second leading byte is 0x01 here, against 0x00 in the sequence header.
    EXPECT_EQ(flv::aacFrameBody(2, frame.data(), frame.size()), (Bytes{0xAF, 0x01, 7, 8, 9}));
    EXPECT_EQ(flv::aacFrameBody(1, frame.data(), frame.size()), (Bytes{0xAE, 0x01, 7, 8, 9}));
    EXPECT_EQ(flv::avcSequenceHeader({1, 0x64}), (Bytes{0x17, 0, 0, 0, 0, 1, 0x64}));
    // Key frames start with 0x17 and other frames with 0x27. After the 0x01 come three zero bytes
    // and then the data unchanged.
    EXPECT_EQ(flv::avcFrameBody(true, {0, 0, 0, 2, 9, 0x10}), (Bytes{0x17, 1, 0, 0, 0, 0, 0, 0, 2, 9, 0x10}));
    EXPECT_EQ(flv::avcFrameBody(false, {5}), (Bytes{0x27, 1, 0, 0, 0, 5}));
}

// Walks the metadata payload and returns the property names with their rendered values.
std::vector<std::pair<std::string, std::string>> readMetadata(const Bytes& payload, uint32_t& count)
{
    std::vector<std::pair<std::string, std::string>> properties;
    const uint8_t* cursor = payload.data();
    const uint8_t* end = payload.data() + payload.size();
    std::string text;
    EXPECT_TRUE(amf0::readString(cursor, end, text));
    EXPECT_EQ(text, "@setDataFrame");
    EXPECT_TRUE(amf0::readString(cursor, end, text));
    EXPECT_EQ(text, "onMetaData");
    // After the two names come a marker byte 0x08 and a four-byte big-endian count. The count is
    // read by hand because the tests compare it with the number of properties.
    EXPECT_EQ(*cursor, 0x08);
    count = static_cast<uint32_t>(cursor[1] << 24 | cursor[2] << 16 | cursor[3] << 8 | cursor[4]);
    cursor += 5;
    // Each property is a two-byte big-endian name length, the name, then a value. The loop stops
    // once 3 or fewer bytes remain, and those bytes must be exactly 0, 0, 9.
    while (end - cursor > 3) {
        const size_t length = static_cast<size_t>(cursor[0] << 8 | cursor[1]);
        std::string name(reinterpret_cast<const char*>(cursor + 2), length);
        cursor += 2 + length;
        double number = 0;
        if (*cursor == amf0::kNumber && amf0::readNumber(cursor, end, number)) {
            // Numbers are rendered as whole integers, so any fraction would be cut off before the
            // comparison.
            properties.emplace_back(name, std::to_string(static_cast<int64_t>(number)));
        } else if (*cursor == amf0::kBoolean) {
            properties.emplace_back(name, cursor[1] ? "true" : "false");
            cursor += 2;
        } else if (amf0::readString(cursor, end, text)) {
            properties.emplace_back(name, "'" + text + "'");
        } else {
            ADD_FAILURE() << "unexpected value for " << name;
            break;
        }
    }
    EXPECT_EQ(Bytes(cursor, end), (Bytes{0, 0, 9}));
    return properties;
}

TEST(FlvTags, MetadataAudioOnly)
{
    flv::StreamInfo info;
    info.sampleRate = 48000;
    info.channels = 1;
    uint32_t count = 0;
    const auto properties = readMetadata(flv::metadataPayload(info), count);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"duration", "0"},
        {"fileSize", "0"},
        {"audiocodecid", "10"},
        {"audiodatarate", "320"},
        {"audiosamplerate", "48000"},
        {"audiosamplesize", "16"},
        {"audiochannels", "1"},
        {"stereo", "false"},
        {"2.1", "false"},
        {"3.1", "false"},
        {"4.0", "false"},
        {"4.1", "false"},
        {"5.1", "false"},
        {"7.1", "false"},
        {"encoder", "'Quillonwave'"},
    };
    EXPECT_EQ(count, 15u);
    EXPECT_EQ(properties, expected);
}

TEST(FlvTags, MetadataWithVideo)
{
    flv::StreamInfo info;
    info.audioKbps = 128;
    info.withVideo = true;
    info.videoKbps = 2500;
    uint32_t count = 0;
    const auto properties = readMetadata(flv::metadataPayload(info), count);
    // Width, height, frame rate, sample rate and channels are not set, so 960, 540, 30, 44100 and
    // 2 below come from defaults. Only the first 13 of the 20 properties are compared.
    EXPECT_EQ(count, 20u);
    ASSERT_EQ(properties.size(), 20u);
    const std::vector<std::pair<std::string, std::string>> head = {
        {"duration", "0"},         {"fileSize", "0"},
        {"width", "960"},          {"height", "540"},
        {"videocodecid", "7"},     {"videodatarate", "2500"},
        {"framerate", "30"},       {"audiocodecid", "10"},
        {"audiodatarate", "128"},  {"audiosamplerate", "44100"},
        {"audiosamplesize", "16"}, {"audiochannels", "2"},
        {"stereo", "true"},
    };
    EXPECT_EQ(std::vector(properties.begin(), properties.begin() + 13), head);
}

}  // namespace
}  // namespace kestrelux
