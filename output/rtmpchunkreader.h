#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kestrelux {

// Reassembles incoming RTMP chunks into whole messages. It pulls bytes through a callback, so the
// same code reads from a socket in the sink and from a buffer in tests.
class RtmpChunkReader final {
public:
    // Fills exactly size bytes; false when the source failed or ran dry.
    using ReadExact = std::function<bool(uint8_t* buffer, size_t size)>;

    struct InboundChunkStream {
        uint8_t messageType = 0;
        uint32_t messageLength = 0;
        int32_t messageStreamId = 0;
        uint32_t timestamp = 0;
        uint32_t lastTimestampDelta = 0;
        bool extendedTimestamp = false;
        std::vector<uint8_t> payload;
        uint64_t bytesReceived = 0;
    };

    // Reads chunks of any chunk stream until one message is complete. firstByte is the basic
    // header's first byte when the caller has already read it.
    bool readMessage(const ReadExact& read, uint8_t& type, std::vector<uint8_t>& payload,
                     std::optional<uint8_t> firstByte = std::nullopt);

    // A value of 0 keeps the old size.
    void setChunkSize(uint32_t size);
    uint32_t chunkSize() const { return m_chunkSize; }
    // Timestamp of the last message completed on a chunk stream (0 when unknown).
    uint32_t timestamp(int csid) const;
    void reset();

private:
    std::map<int, InboundChunkStream> m_streams;
    uint32_t m_chunkSize = 128;
};

}  // namespace kestrelux
