/*
 * Tests the RTMP wire helpers and the chunk reader against hand-built byte sequences. The writer
 * side covers chunk basic headers, whole messages cut into chunks, media header compression with
 * extended timestamps, and the C0/C1/C2 handshake. The reader side reads back what packMessage
 * wrote, interleaves chunk streams, and handles a source that runs dry. Source stands in for the
 * socket: it hands out exact byte counts from a buffer and records how far it got, so each test
 * can check that the reader took every byte and no more.
 */
#include "output/rtmpchunkreader.h"
#include "output/rtmpwire.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace kestrelux {
namespace {

using Bytes = std::vector<uint8_t>;

// A non-constant pattern (1, 8, 15, …, wrapping at 256), so a byte put in the wrong place shows up
// in the comparison.
Bytes filled(size_t size)
{
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(i * 7 + 1);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Reads from a buffer the way the sink reads from its socket.
struct Source {
    explicit Source(Bytes data) : bytes(std::move(data)) {}
    // The returned lambda captures this, so the Source must outlive every reader call. A short
    // read returns false and leaves offset unchanged.
    RtmpChunkReader::ReadExact reader()
    {
        return [this](uint8_t* buffer, size_t size) {
            if (bytes.size() - offset < size) return false;
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), size, buffer);
            offset += size;
            return true;
        };
    }
    Bytes bytes;
    size_t offset = 0;
};

TEST(RtmpWire, BasicHeader)
{
    struct Case {
        uint32_t csid;
        uint8_t fmt;
        Bytes expected;
    };
    // RTMP basic header: ids 2 to 63 take one byte with fmt in the top two bits, for example fmt
    // 1, csid 3 gives 0x43. Ids 64 to 319 take a second byte holding csid − 64, and ids 320 to
    // 65599 take two bytes of csid − 64, low byte first.
    const Case cases[] = {
        {2, 0, {0x02}},
        {3, 1, {0x43}},
        {4, 3, {0xC4}},
        {63, 2, {0xBF}},
        {64, 0, {0x00, 0x00}},
        {319, 3, {0xC0, 0xFF}},
        {320, 0, {0x01, 0x00, 0x01}},
        {65599, 1, {0x41, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        Bytes out;
        rtmp::writeChunkBasicHeader(out, c.csid, c.fmt);
        EXPECT_EQ(out, c.expected) << c.csid;
    }
}

TEST(RtmpWire, WholeMessage)
{
    const Bytes chunkSize{0x00, 0x00, 0x10, 0x00};
    Bytes out;
    rtmp::packMessage(out, 2, rtmp::kSetChunkSize, 0, 0, chunkSize.data(), chunkSize.size(), 128);
    EXPECT_EQ(out, (Bytes{0x02, 0, 0, 0, 0, 0, 4, 0x01, 0, 0, 0, 0, 0x00, 0x00, 0x10, 0x00}));

    // Message stream id little-endian; a timestamp of 0xFFFFFF goes into the extended field.
    out.clear();
    const Bytes one{0xAB};
    // The 12-byte type-0 header is followed by the 4-byte extended timestamp and then the one-byte
    // payload.
    rtmp::packMessage(out, 3, rtmp::kCommand, 1, 0xFFFFFF, one.data(), one.size(), 128);
    EXPECT_EQ(out, (Bytes{0x03, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0x14, 1, 0, 0, 0, 0x00, 0xFF, 0xFF, 0xFF, 0xAB}));
}

TEST(RtmpWire, WholeMessageIsCutIntoChunks)
{
    struct Case {
        size_t length;
        uint32_t chunkSize;
        size_t chunks;
    };
    // The cases sit at and one past the chunk-size boundary. A zero-length message gives a bare
    // 12-byte header and no continuation.
    const Case cases[] = {{4096, 4096, 1}, {4097, 4096, 2}, {128, 128, 1},
                          {129, 128, 2},   {300, 128, 3},   {0, 128, 0}};
    for (const Case& c : cases) {
        const Bytes payload = filled(c.length);
        Bytes out;
        rtmp::packMessage(out, 3, rtmp::kCommand, 0, 0, payload.data(), payload.size(), c.chunkSize);
        const size_t continuations = c.chunks > 1 ? c.chunks - 1 : 0;
        // Each continuation chunk adds a single-byte type-3 header. Example: 300 bytes at chunk
        // size 128 make 3 chunks, so the size is 12 + 300 + 2 = 314, with the continuation bytes
        // at 140 and 269.
        ASSERT_EQ(out.size(), 12 + c.length + continuations) << c.length;
        for (size_t i = 1; i <= continuations; ++i)
            EXPECT_EQ(out[12 + i * c.chunkSize + (i - 1)], 0xC3) << c.length;
    }
}

TEST(RtmpWire, MediaHeaderCompression)
{
    // The stream state carries the previous length, type and timestamp from step to step, so the
    // steps depend on their order.
    rtmp::OutboundChunkStream stream;
    const Bytes a{1, 2, 3}, b{4, 5, 6}, c{7, 8};
    struct Step {
        uint8_t type;
        uint32_t timestamp;
        const Bytes* body;
        Bytes header;
    };
    const Step steps[] = {
        // first message: type 0, absolute timestamp, stream id 1
        {rtmp::kAudio, 0, &a, {0x04, 0, 0, 0, 0, 0, 3, 0x08, 1, 0, 0, 0}},
        // same length and type: type 2 with the delta
        {rtmp::kAudio, 23, &b, {0x84, 0, 0, 23}},
        // another length: type 1
        {rtmp::kAudio, 46, &c, {0x44, 0, 0, 23, 0, 0, 2, 0x08}},
        // another type: type 1
        {rtmp::kVideo, 50, &c, {0x44, 0, 0, 4, 0, 0, 2, 0x09}},
        // data messages always type 0
        {rtmp::kData, 60, &c, {0x04, 0, 0, 60, 0, 0, 2, 0x12, 1, 0, 0, 0}},
        // timestamp 0 is always absolute
        {rtmp::kVideo, 0, &c, {0x04, 0, 0, 0, 0, 0, 2, 0x09, 1, 0, 0, 0}},
    };
    for (const Step& step : steps) {
        Bytes out;
        rtmp::packMediaMessage(out, stream, step.type, 1, step.timestamp, step.body->data(),
                               step.body->size(), 128);
        EXPECT_EQ(out, concat({step.header, *step.body})) << step.timestamp;
    }
}

TEST(RtmpWire, MediaExtendedTimestampRepeatsOnContinuations)
{
    rtmp::OutboundChunkStream stream;
    const Bytes body = filled(5);
    Bytes out;
    // 0x1000000 does not fit in 24 bits, so the header carries the 0xFFFFFF marker and the 4-byte
    // value. With chunk size 3 the 5-byte body splits 3 + 2, and the type-3 continuation repeats
    // the extended timestamp.
    rtmp::packMediaMessage(out, stream, rtmp::kAudio, 1, 0x1000000, body.data(), body.size(), 3);
    EXPECT_EQ(out, (Bytes{0x04,    0xFF, 0xFF, 0xFF, 0,    0,    5,       0x08,    1,
                          0,       0,    0,    0x01, 0x00, 0x00, 0x00,    body[0], body[1],
                          body[2], 0xC4, 0x01, 0x00, 0x00, 0x00, body[3], body[4]}));
}

TEST(RtmpWire, HandshakeBytes)
{
    // C0 is the version byte. C1 has 8 zero bytes, then bytes from mt19937 seeded with the given
    // value, which is why the test can replay the same generator.
    const Bytes c0c1 = rtmp::handshakeC0C1(42);
    ASSERT_EQ(c0c1.size(), 1537u);
    EXPECT_EQ(c0c1[0], 3);
    for (size_t i = 1; i <= 8; ++i)
        EXPECT_EQ(c0c1[i], 0) << i;
    std::mt19937 random(42);
    for (size_t i = 9; i < c0c1.size(); ++i)
        ASSERT_EQ(c0c1[i], static_cast<uint8_t>(random())) << i;

    const Bytes s1 = filled(1536);
    // C2 echoes S1's first four bytes, then C1's first four bytes, then the rest of S1.
    const Bytes c2 = rtmp::handshakeC2(s1.data(), c0c1.data() + 1);
    ASSERT_EQ(c2.size(), 1536u);
    EXPECT_EQ(Bytes(c2.begin(), c2.begin() + 4), Bytes(s1.begin(), s1.begin() + 4));
    EXPECT_EQ(Bytes(c2.begin() + 4, c2.begin() + 8), Bytes(c0c1.begin() + 1, c0c1.begin() + 5));
    EXPECT_EQ(Bytes(c2.begin() + 8, c2.end()), Bytes(s1.begin() + 8, s1.end()));
}

TEST(RtmpChunkReader, ReadsBackWhatWasPacked)
{
    struct Case {
        uint32_t csid;
        size_t length;
        uint32_t timestamp;
    };
    // The cases cover one-, two- and three-byte basic headers, an empty payload and an extended
    // timestamp. The offset check proves that the reader consumed the extended field and no bytes
    // beyond the message.
    const Case cases[] = {{3, 10, 0}, {64, 300, 5}, {320, 129, 77}, {65599, 0, 1}, {5, 1000, 0xFFFFFF}};
    for (const Case& c : cases) {
        const Bytes payload = filled(c.length);
        Bytes wire;
        rtmp::packMessage(wire, c.csid, rtmp::kCommand, 0, c.timestamp, payload.data(), payload.size(), 128);
        Source source(wire);
        RtmpChunkReader reader;
        uint8_t type = 0;
        Bytes got;
        ASSERT_TRUE(reader.readMessage(source.reader(), type, got)) << c.csid;
        EXPECT_EQ(type, rtmp::kCommand);
        EXPECT_EQ(got, payload) << c.csid;
        EXPECT_EQ(reader.timestamp(static_cast<int>(c.csid)), c.timestamp);
        EXPECT_EQ(source.offset, wire.size()) << c.csid;
    }
}

TEST(RtmpChunkReader, TypeThreeContinuesOrStartsWithTheDelta)
{
    // Chunk size 2. A 4-byte message on csid 6 (ts 100) is interrupted by a message on csid 5; its
    // type-3 continuation adds no delta. A type-2 header (delta 10) starts the next message, and a
    // type-3 chunk after a finished message starts one more with the same delta.
    const Bytes wire = {
        0x06, 0,   0,   100,  0,   0,   4,    0x08, 1,   0, 0, 0, 'a', 'b',  // csid 6, type 0
        0x05, 0,   0,   1,    0,   0,   1,    0x14, 0,   0, 0, 0, 'x',       // csid 5, complete
        0xC6, 'c', 'd',                                                      // continues csid 6
        0x86, 0,   0,   10,   'e', 'f', 0xC6, 'g',  'h',                     // ts 110
        0xC6, 'i', 'j', 0xC6, 'k', 'l',                                      // ts 120
    };
    Source source(wire);
    RtmpChunkReader reader;
    reader.setChunkSize(2);
    struct Expected {
        uint8_t type;
        Bytes payload;
        uint32_t timestamp;
    };
    const Expected expected[] = {
        {0x14, {'x'}, 1},
        {0x08, {'a', 'b', 'c', 'd'}, 100},
        {0x08, {'e', 'f', 'g', 'h'}, 110},
        {0x08, {'i', 'j', 'k', 'l'}, 120},
    };
    for (const Expected& e : expected) {
        uint8_t type = 0;
        Bytes got;
        ASSERT_TRUE(reader.readMessage(source.reader(), type, got));
        EXPECT_EQ(type, e.type);
        EXPECT_EQ(got, e.payload);
        // Timestamps are kept per chunk stream, so each message's time is read from its own csid.
        EXPECT_EQ(reader.timestamp(e.type == 0x14 ? 5 : 6), e.timestamp);
    }
    EXPECT_EQ(source.offset, wire.size());
}

TEST(RtmpChunkReader, SourceRunningDryFails)
{
    // The header announces 10 payload bytes but only 2 follow, so readMessage must report failure
    // instead of returning a partial message.
    const Bytes truncated{0x03, 0, 0, 0, 0, 0, 10, 0x14, 0, 0, 0, 0, 'a', 'b'};
    Source source(truncated);
    RtmpChunkReader reader;
    uint8_t type = 0;
    Bytes got;
    EXPECT_FALSE(reader.readMessage(source.reader(), type, got));
}

TEST(RtmpChunkReader, ChunkSizeZeroKeepsTheOldValue)
{
    RtmpChunkReader reader;
    reader.setChunkSize(0);
    // The reader starts at the default 128, and a zero never replaces the current value.
    EXPECT_EQ(reader.chunkSize(), 128u);
    reader.setChunkSize(4096);
    reader.setChunkSize(0);
    EXPECT_EQ(reader.chunkSize(), 4096u);
}

}  // namespace
}  // namespace kestrelux
