/*
 * Checks the H.264 encoder wrapper end to end. It refuses bad sizes, records the step at which an
 * encode failed, and splits Annex B byte streams. It emits length-prefixed access units, and each
 * keyframe carries a configuration record that is parsed here byte by byte. Every encode gets a
 * fresh picture from the shared moving-pattern source. The long test turns the output back into a
 * byte stream and checks profile, size, rate and keyframe spacing with ffprobe.
 */
#include "engine/bgratonv12.h"
#include "engine/h264encoder.h"

#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace kestrelux {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr unsigned kWidth = 960;
constexpr unsigned kHeight = 540;

// Pictures that move from frame to frame, so that every picture has real slice data: a wide pattern
// is made once and each frame copies a window of it that slides 4 pixels a frame.
class MovingPictures {
public:
    // 960 plus 1200 columns gives 1200 possible window positions, so the 4-pixel slide repeats
    // only every 300 frames. The 300-frame test therefore never encodes the same picture twice.
    static constexpr unsigned kSpan = kWidth + 4 * 300;

    MovingPictures() : m_pattern(static_cast<size_t>(kSpan) * kHeight)
    {
        // (x ^ y) % 200 plus 16 keeps every luma byte between 16 and 215, with sharp changes
        // between neighbouring pixels.
        for (unsigned y = 0; y < kHeight; ++y)
            for (unsigned x = 0; x < kSpan; ++x)
                m_pattern[y * kSpan + x] = static_cast<uint8_t>(16 + (x ^ y) % 200);
    }

    Bytes operator()(unsigned frame) const
    {
        // The whole picture starts at 128, and the chroma loop below writes only even offsets of
        // the chroma plane. The bytes at odd offsets stay at that neutral value.
        Bytes nv12(nv12Size(kWidth, kHeight), 128);
        // Frame 1 shifts by 4 and frame 299 by 1196; frame 300 wraps back to shift 0.
        const size_t shift = (4 * frame) % (kSpan - kWidth);
        for (unsigned y = 0; y < kHeight; ++y)
            std::copy_n(m_pattern.begin() + y * kSpan + shift, kWidth, nv12.begin() + y * kWidth);
        // Chroma is read from the pattern at twice its offset in the chroma plane, plus the same
        // shift, so colour moves along with luma.
        for (size_t i = kWidth * kHeight; i < nv12.size(); i += 2)
            nv12[i] = m_pattern[(i - kWidth * kHeight) * 2 + shift];
        return nv12;
    }

private:
    Bytes m_pattern;
};

const MovingPictures& movingPictures()
{
    // A function-local static, so the large pattern is built on the first call only and then
    // shared by every test.
    static const MovingPictures pictures;
    return pictures;
}

Bytes movingPicture(unsigned frame)
{
    return movingPictures()(frame);
}

// Reads count bytes, most significant first; for example 00 00 01 49 gives 329. bytes.at throws
// instead of reading past the end.
uint32_t bigEndian(const Bytes& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes.at(at + i);
    return value;
}

// The NAL units of length-prefixed data; fails the test when the lengths do not tile the data exactly.
std::vector<Bytes> lengthPrefixedUnits(const Bytes& data)
{
    std::vector<Bytes> units;
    size_t at = 0;
    while (at < data.size()) {
        if (at + 4 > data.size()) {
            ADD_FAILURE() << "truncated length at " << at;
            break;
        }
        const uint32_t length = bigEndian(data, at, 4);
        // A zero length can never tile the data, so it counts as a failure too. Parsing stops at
        // the first bad length and returns the units found before it.
        if (length == 0 || at + 4 + length > data.size()) {
            ADD_FAILURE() << "length " << length << " at " << at << " does not fit " << data.size();
            break;
        }
        units.emplace_back(data.begin() + at + 4, data.begin() + at + 4 + length);
        at += 4 + length;
    }
    return units;
}

struct ConfigRecord {
    Bytes sps, pps;
};

// Reads an AVC decoder configuration record the way a player does, checking every fixed byte.
ConfigRecord parseConfigRecord(const Bytes& header)
{
    ConfigRecord record;
    if (header.size() < 11) {
        ADD_FAILURE() << "configuration record too short: " << header.size();
        return record;
    }
    // The record has 11 fixed bytes around the two parameter sets: version, three profile bytes,
    // length size, SPS count and SPS length, then PPS count and PPS length.
    EXPECT_EQ(header[0], 1);
    EXPECT_EQ(header[4], 0xFF) << "4-byte lengths";
    EXPECT_EQ(header[5], 0xE1) << "one SPS";
    // The SPS length is the 2-byte field at offset 6, so the SPS starts at offset 8.
    const size_t spsLength = bigEndian(header, 6, 2);
    record.sps.assign(header.begin() + 8, header.begin() + 8 + spsLength);
    EXPECT_EQ(header.at(8 + spsLength), 1) << "one PPS";
    const size_t ppsLength = bigEndian(header, 9 + spsLength, 2);
    record.pps.assign(header.begin() + 11 + spsLength, header.begin() + 11 + spsLength + ppsLength);
    // The low five bits of a NAL header give its type: 7 is an SPS and 8 is a PPS.
    EXPECT_EQ(record.sps.at(0) & 0x1F, 7);
    EXPECT_EQ(record.pps.at(0) & 0x1F, 8);
    // The profile, compatibility and level bytes of the record must repeat bytes 1 to 3 of the SPS
    // itself.
    EXPECT_EQ(header[1], record.sps[1]) << "profile";
    EXPECT_EQ(header[2], record.sps[2]) << "compatibility";
    EXPECT_EQ(header[3], record.sps[3]) << "level";
    const Bytes highProfileTail = {0xFD, 0xF8, 0xF8, 0x00};
    // For example, a 20-byte SPS and a 4-byte PPS must give exactly 39 bytes. This leaves room
    // only for the four-byte High-profile tail and no extra parameter sets.
    EXPECT_EQ(header.size(), 11 + spsLength + ppsLength + 4);
    EXPECT_EQ(Bytes(header.end() - 4, header.end()), highProfileTail);
    return record;
}

TEST(H264Encoder, OpenRefusesBadSizesAndASecondOpen)
{
    struct Case {
        unsigned width, height, kbps;
        bool opens;
    };
    // 960x540 and 64x64 open. One pixel more in either direction, a zero size, or a zero bitrate
    // must be refused.
    const Case cases[] = {{960, 540, 1000, true}, {961, 540, 1000, false}, {960, 541, 1000, false},
                          {0, 540, 1000, false},  {960, 0, 1000, false},   {64, 64, 1000, true},
                          {960, 540, 0, false}};
    for (const auto& c : cases) {
        H264Encoder encoder;
        EXPECT_EQ(encoder.open(c.width, c.height, c.kbps, 30), c.opens)
            << c.width << "x" << c.height << " " << c.kbps;
        EXPECT_EQ(encoder.isOpen(), c.opens) << c.width << "x" << c.height;
        if (c.opens) {
            EXPECT_FALSE(encoder.open(c.width, c.height, c.kbps, 30)) << "already open";
        }
        encoder.close();
        EXPECT_FALSE(encoder.isOpen());
    }
}

TEST(H264Encoder, FailuresLeaveTheirStep)
{
    H264Encoder encoder;
    H264Output output;
    output.data = {1, 2, 3};
    // Even a failed encode empties the output first, so a caller never sees stale bytes.
    EXPECT_FALSE(encoder.encode(movingPicture(0).data(), false, output)) << "not open";
    EXPECT_TRUE(output.data.empty()) << "the output is cleared first";
    EXPECT_EQ(encoder.lastStep(), 0u);

    ASSERT_TRUE(encoder.open(kWidth, kHeight, 1000, 30));
    EXPECT_FALSE(encoder.encode(nullptr, false, output));
    // A null picture fails after a successful open and names its own step. The success that
    // follows resets the step to 0.
    EXPECT_EQ(encoder.lastStep(), H264Encoder::kStepNoPicture);
    EXPECT_TRUE(encoder.encode(movingPicture(0).data(), false, output));
    EXPECT_EQ(encoder.lastStep(), 0u) << "a success clears the codes";
    encoder.close();
    EXPECT_EQ(encoder.lastStep(), 0u);
}

TEST(H264Encoder, SplitsAnnexB)
{
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<NalRange> units;
    };
    // Each expected range is an offset and a length counted after the start code. In "mixed", the
    // zero at index 5 opens the 4-byte code at 5 to 8, so the first unit ends at index 4.
    const Case cases[] = {
        {"empty", {}, {}},
        {"3-byte codes", {0, 0, 1, 0x67, 0xAA, 0, 0, 1, 0x68, 0xBB}, {{3, 2}, {8, 2}}},
        {"4-byte codes", {0, 0, 0, 1, 0x67, 0xAA, 0, 0, 0, 1, 0x65, 0xBB, 0xCC}, {{4, 2}, {10, 3}}},
        // the unit before a 4-byte code must not keep that code's first zero byte
        {"mixed", {0, 0, 1, 0x06, 0x05, 0, 0, 0, 1, 0x65, 0x88}, {{3, 2}, {9, 2}}},
        {"leading garbage", {0xFF, 0, 0, 1, 0x41, 0x9A}, {{4, 2}}},
        {"no start code", {0x65, 0x88, 0x84, 0x00}, {}},
        {"zeros inside a unit", {0, 0, 1, 0x65, 0, 0, 3, 0, 0x11}, {{3, 6}}},
        {"code at the end only", {0x11, 0x22, 0, 0, 0, 1}, {}},
        {"single byte unit at the end", {0, 0, 1, 0x09, 0, 0, 1, 0x65}, {{3, 1}, {7, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitAnnexB(c.stream.data(), c.stream.size()), c.units) << c.name;
}

TEST(H264Encoder, KeyframesCarryTheConfigurationRecordAndOnlySlicesAndFiller)
{
    H264Encoder encoder;
    ASSERT_TRUE(encoder.open(kWidth, kHeight, 1500, 30));
    ConfigRecord first;
    for (unsigned frame = 0; frame < 8; ++frame) {
        // Keyframes are frame 0, which starts the stream, and frame 5, which is forced.
        const bool force = frame == 5;
        H264Output output;
        ASSERT_TRUE(encoder.encode(movingPicture(frame).data(), force, output))
            << frame << " step " << std::hex << encoder.lastStep();
        ASSERT_FALSE(output.data.empty()) << "one picture in, its access unit out: " << frame;
        const bool key = frame == 0 || force;
        EXPECT_EQ(output.keyframe, key) << frame;
        const std::vector<Bytes> units = lengthPrefixedUnits(output.data);
        ASSERT_FALSE(units.empty());
        // Type 5 is an IDR slice and type 1 a non-IDR slice. The access unit must start with the
        // slice.
        EXPECT_EQ(units.front().at(0) & 0x1F, key ? 5 : 1) << "frame " << frame;
        for (const Bytes& unit : units) {
            const int type = unit.at(0) & 0x1F;
            // Besides slices, only filler units (type 12) may appear. Parameter sets travel in
            // sequenceHeader, never inline.
            EXPECT_TRUE(type == (key ? 5 : 1) || type == 12) << "frame " << frame << " type " << type;
        }
        if (!key) {
            EXPECT_TRUE(output.sequenceHeader.empty()) << frame;
            continue;
        }
        const ConfigRecord record = parseConfigRecord(output.sequenceHeader);
        // Byte 1 of the SPS is profile_idc, and 100 means High.
        EXPECT_EQ(record.sps.at(1), 100) << "High profile";
        if (frame == 0) {
            first = record;
        } else {
            EXPECT_EQ(record.sps, first.sps) << "the same stream keeps its parameter sets";
        }
    }
}

TEST(H264Encoder, TenSecondsAreHighProfile30FpsWithKeyframesEveryTwoSeconds)
{
    QW_REQUIRE_PROGRAM("ffprobe");
    constexpr unsigned kFps = 30;
    constexpr unsigned kFrames = 10 * kFps;
    constexpr unsigned kKeyframeEvery = 2 * kFps;
    constexpr unsigned kBitrateKbps = 2500;
    qwtest::TempDir dir;
    const std::string path = dir.file("video.h264");

    H264Encoder encoder;
    ASSERT_TRUE(encoder.open(kWidth, kHeight, kBitrateKbps, kFps));
    // Back to a byte stream, with the parameter sets taken from the configuration record, so that
    // ffprobe reads exactly what an FLV reader would get.
    std::string stream;
    // Each unit gets a 4-byte start code, the same form splitAnnexB accepts.
    const std::string startCode("\0\0\0\1", 4);
    auto append = [&](const Bytes& unit) {
        stream += startCode;
        stream.append(unit.begin(), unit.end());
    };
    size_t sliceBytes = 0;
    for (unsigned frame = 0; frame < kFrames; ++frame) {
        H264Output output;
        ASSERT_TRUE(encoder.encode(movingPicture(frame).data(), frame % kKeyframeEvery == 0, output))
            << frame;
        ASSERT_FALSE(output.data.empty()) << frame;
        // Keyframes get their SPS and PPS written ahead of the slices, so the probe can decode
        // from any keyframe.
        if (output.keyframe) {
            const ConfigRecord record = parseConfigRecord(output.sequenceHeader);
            append(record.sps);
            append(record.pps);
        }
        for (const Bytes& unit : lengthPrefixedUnits(output.data))
            append(unit);
        // These sizes include the 4-byte length prefixes. The check below turns the total into
        // kbps as bits divided by 10 seconds and by 1000, and the result must stay under 3250.
        sliceBytes += output.data.size();
    }
    encoder.close();
    qwtest::writeFile(path, stream);

    // The rate is held near the target (a cap, not a floor: simple pictures may need less).
    EXPECT_LT(sliceBytes * 8 / 10 / 1000, kBitrateKbps * 13 / 10);

    // With default=nw=1 each field prints as its own key=value line without section wrappers,
    // which is why every expected line is searched for with its trailing newline.
    const auto [code, info] = qwtest::runCommand(
        {"ffprobe", "-v", "error", "-f", "h264", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,profile,width,height,r_frame_rate", "-of", "default=nw=1", path});
    ASSERT_EQ(code, 0) << info;
    for (const char* expected :
         {"codec_name=h264", "profile=High", "width=960", "height=540", "r_frame_rate=30/1"})
        EXPECT_NE(info.find(std::string(expected) + "\n"), std::string::npos) << expected << " in\n" << info;

    const auto [frameCode, frames] =
        qwtest::runCommand({"ffprobe", "-v", "error", "-f", "h264", "-show_entries",
                            "frame=key_frame,pict_type", "-of", "csv=p=0", path});
    ASSERT_EQ(frameCode, 0) << frames;
    std::istringstream lines(frames);
    std::string line;
    std::vector<unsigned> keyframes;
    unsigned count = 0;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        // Each csv line is key_frame,pict_type, and rfind at position 0 is a prefix test. Only
        // lines starting with "1,I" count as keyframes, while every non-empty line counts as a
        // frame.
        if (line.rfind("1,I", 0) == 0) keyframes.push_back(count);
        ++count;
    }
    EXPECT_EQ(count, kFrames);
    // Forcing every 60th frame must give exactly these keyframes and no others.
    EXPECT_EQ(keyframes, (std::vector<unsigned>{0, 60, 120, 180, 240}));
}

}  // namespace
}  // namespace kestrelux
