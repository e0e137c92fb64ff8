// The RTMP chunk reader over a server's byte stream, cut into pieces as the network might.
#include "output/rtmpchunkreader.h"
#include "output/rtmpwire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace kestrelux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // the first byte picks the piece size, so that one input is read as several arrivals
    const size_t piece = size_t{data[0]} + 1;
    ++data;
    --size;
    RtmpChunkReader reader;
    for (size_t at = 0; at < size; at += piece) {
        reader.feed(data + at, std::min(piece, size - at));
        uint8_t type = 0;
        std::vector<uint8_t> payload;
        RtmpChunkReader::Status status;
        while ((status = reader.next(type, payload)) == RtmpChunkReader::Status::Message) {
            if (type == rtmp::kSetChunkSize && payload.size() >= 4)
                reader.setChunkSize(rtmp::readU32(payload.data()) & 0x7FFFFFFF);
        }
        // what the reader keeps stays within its bounds, whatever it is fed
        if (reader.bufferedBytes() > RtmpChunkReader::kMaxBufferedBytes + piece + 32) std::abort();
        if (status == RtmpChunkReader::Status::Failed) break;
    }
    return 0;
}
