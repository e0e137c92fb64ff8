#include "output/rtmpchunkreader.h"

#include "output/rtmpwire.h"

#include <algorithm>

namespace kestrelux {

bool RtmpChunkReader::readMessage(const ReadExact& read, uint8_t& type, std::vector<uint8_t>& payload,
                                  std::optional<uint8_t> firstByte)
{
    for (;;) {
        uint8_t header[11];
        if (firstByte) {
            header[0] = *firstByte;
            firstByte.reset();
        } else if (!read(header, 1)) {
            return false;
        }
        const int fmt = header[0] >> 6;
        int csid = header[0] & 0x3F;
        if (csid == 0) {
            if (!read(header + 1, 1)) return false;
            csid = 64 + header[1];
        } else if (csid == 1) {
            if (!read(header + 1, 2)) return false;
            csid = 64 + header[1] + 256 * header[2];
        }
        InboundChunkStream& stream = m_streams[csid];

        const auto readExtended = [&](uint32_t field, uint32_t& value) {
            stream.extendedTimestamp = field == rtmp::kMaxTimestampField;
            if (!stream.extendedTimestamp) {
                value = field;
                return true;
            }
            uint8_t bytes[4];
            if (!read(bytes, 4)) return false;
            value = rtmp::readU32(bytes);
            return true;
        };
        const auto startMessage = [&] {
            stream.payload.clear();
            stream.bytesReceived = 0;
        };

        if (fmt == 0) {
            if (!read(header, 11)) return false;
            stream.messageLength = rtmp::readU24(header + 3);
            stream.messageType = header[6];
            stream.messageStreamId = static_cast<int32_t>(rtmp::readU32LittleEndian(header + 7));
            uint32_t value = 0;
            if (!readExtended(rtmp::readU24(header), value)) return false;
            stream.timestamp = value;
            stream.lastTimestampDelta = value;
            startMessage();
        } else if (fmt == 1 || fmt == 2) {
            const size_t size = fmt == 1 ? 7 : 3;
            if (!read(header, size)) return false;
            if (fmt == 1) {
                stream.messageLength = rtmp::readU24(header + 3);
                stream.messageType = header[6];
            }
            uint32_t delta = 0;
            if (!readExtended(rtmp::readU24(header), delta)) return false;
            stream.timestamp += delta;
            stream.lastTimestampDelta = delta;
            startMessage();
        } else {
            if (stream.extendedTimestamp) {
                uint8_t ignored[4];
                if (!read(ignored, 4)) return false;
            }
            if (stream.bytesReceived >= stream.messageLength) {
                stream.timestamp += stream.lastTimestampDelta;
                startMessage();
            }
        }

        const auto count =
            static_cast<size_t>(std::min<uint64_t>(m_chunkSize, stream.messageLength - stream.bytesReceived));
        const size_t offset = stream.payload.size();
        stream.payload.resize(offset + count);
        if (count > 0 && !read(stream.payload.data() + offset, count)) return false;
        stream.bytesReceived += count;

        if (stream.bytesReceived >= stream.messageLength) {
            type = stream.messageType;
            payload = std::move(stream.payload);
            stream.payload.clear();
            return true;
        }
    }
}

void RtmpChunkReader::setChunkSize(uint32_t size)
{
    if (size != 0) m_chunkSize = size;
}

uint32_t RtmpChunkReader::timestamp(int csid) const
{
    const auto it = m_streams.find(csid);
    return it == m_streams.end() ? 0 : it->second.timestamp;
}

void RtmpChunkReader::reset()
{
    m_streams.clear();
    m_chunkSize = rtmp::kDefaultChunkSize;
}

}  // namespace kestrelux
