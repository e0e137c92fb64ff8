#include "output/rtmpchunkreader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrelux {
namespace {

using Bytes = std::vector<uint8_t>;

// A type-0 chunk header on a chunk stream below 64, announcing length bytes.
Bytes header0(uint8_t csid, uint32_t length, uint8_t type = 18)
{
    return {csid,
            0,
            0,
            0,
            static_cast<uint8_t>(length >> 16),
            static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length),
            type,
            1,
            0,
            0,
            0};
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct FloodCase {
    const char* name;
    uint32_t chunkSize;
    Bytes flood;  // fed in pieces of 1000 bytes
    const char* error;
};

// What a server can make the reader keep is bounded, whatever it announces; the reader's own
// count of the bytes it holds shows it.
TEST(RtmpChunkReaderBounds, FloodsEndInAProtocolFailureWithBoundedMemory)
{
    Bytes unfinished;  // 20 messages of 10 kB begun with one chunk of 100 bytes each
    for (uint8_t csid = 3; csid < 23; ++csid)
        unfinished = unfinished + header0(csid, 10000) + Bytes(100, 0x55);
    Bytes hoarding;  // 8 messages of 1 MiB, each filled with 400 kB before the next begins
    for (uint8_t csid = 3; csid < 11; ++csid)
        hoarding = hoarding + header0(csid, RtmpChunkReader::kMaxMessageBytes) + Bytes(400000, 0x55);
    Bytes streams;  // empty messages on ever new chunk streams (two-byte basic headers)
    for (int csid = 64; csid < 64 + 200; ++csid)
        streams = streams + Bytes{0x00, static_cast<uint8_t>(csid - 64), 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0};
    const FloodCase cases[] = {
        {"unfinished messages on many chunk streams", 100, unfinished,
         "The server began more than 8 RTMP messages at once."},
        {"unfinished messages that grow", 400000, hoarding,
         "The server's unfinished RTMP messages came to more than 2097152 bytes."},
        {"one header announcing 16 MB", 128, header0(3, 0xFFFFFF),
         "The server announced an RTMP message of 16777215 bytes; at most 1048576 are expected."},
        {"ever new chunk streams", 128, streams, "The server used more than 64 RTMP chunk streams."},
    };
    for (const FloodCase& c : cases) {
        RtmpChunkReader reader;
        reader.setChunkSize(c.chunkSize);
        RtmpChunkReader::Status status = RtmpChunkReader::Status::NeedMore;
        uint64_t mostHeld = 0;
        for (size_t at = 0; at < c.flood.size() && status != RtmpChunkReader::Status::Failed; at += 1000) {
            reader.feed(c.flood.data() + at, std::min<size_t>(1000, c.flood.size() - at));
            uint8_t type = 0;
            Bytes payload;
            while ((status = reader.next(type, payload)) == RtmpChunkReader::Status::Message) {
            }
            mostHeld = std::max(mostHeld, reader.bufferedBytes());
        }
        EXPECT_EQ(status, RtmpChunkReader::Status::Failed) << c.name;
        EXPECT_EQ(reader.error().render(), c.error) << c.name;
        EXPECT_LE(mostHeld, RtmpChunkReader::kMaxBufferedBytes + 1000) << c.name;
    }
}

TEST(RtmpChunkReaderBounds, BuffersGrowWithTheBytesThatArriveNotWithTheAnnouncedLength)
{
    RtmpChunkReader reader;
    reader.setChunkSize(RtmpChunkReader::kMaxMessageBytes);
    const Bytes header = header0(3, RtmpChunkReader::kMaxMessageBytes);
    reader.feed(header.data(), header.size());
    uint8_t type = 0;
    Bytes payload;
    EXPECT_EQ(reader.next(type, payload), RtmpChunkReader::Status::NeedMore);
    EXPECT_EQ(reader.bufferedBytes(), 0u);
    const Bytes part(3000, 0x55);
    reader.feed(part.data(), part.size());
    EXPECT_EQ(reader.next(type, payload), RtmpChunkReader::Status::NeedMore);
    EXPECT_EQ(reader.bufferedBytes(), 3000u);
    EXPECT_EQ(reader.bytesWanted(), RtmpChunkReader::kMaxMessageBytes - 3000u);
}

TEST(RtmpChunkReaderBounds, MessagesSplitAtAnyByteComeOutWhole)
{
    // two messages on two chunk streams, interleaved in chunks of 4 bytes, fed one byte at a time
    const Bytes stream = Bytes{0x02, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0} + Bytes{0, 0, 0, 4}  // chunk size 4
                         + header0(3, 6, 20) + Bytes{'a', 'b', 'c', 'd'} + header0(4, 5, 18) +
                         Bytes{'v', 'w', 'x', 'y'} + Bytes{0xC3, 'e', 'f'} + Bytes{0xC4, 'z'};
    RtmpChunkReader reader;
    std::vector<std::pair<uint8_t, std::string>> got;
    for (const uint8_t byte : stream) {
        reader.feed(&byte, 1);
        uint8_t type = 0;
        Bytes payload;
        while (reader.next(type, payload) == RtmpChunkReader::Status::Message) {
            if (type == 1) reader.setChunkSize(4);
            got.emplace_back(type, std::string(payload.begin(), payload.end()));
        }
        EXPECT_LE(reader.bufferedBytes(), 16u);
    }
    const std::vector<std::pair<uint8_t, std::string>> expected = {
        {1, std::string("\0\0\0\4", 4)}, {20, "abcdef"}, {18, "vwxyz"}};
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace kestrelux
