#pragma once

#include "engine/message.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kestrelux {

// Reassembles incoming RTMP chunks into whole messages. Bytes are fed in as they arrive and
// messages taken out once complete, so a reader never waits for the rest of a message; the memory
// it keeps is bounded, and a server that goes past a bound fails the reader.
class RtmpChunkReader final {
public:
    // Fills exactly size bytes; false when the source failed or ran dry.
    using ReadExact = std::function<bool(uint8_t* buffer, size_t size)>;

    enum class Status {
        Message,   // one message taken out
        NeedMore,  // feed more bytes
        Failed,    // the server broke a bound or the format; error() says how
    };

    // A publisher receives only commands and control messages of a few hundred bytes from the
    // server; these bounds leave ample room for them and none for a server that hoards memory.
    static constexpr size_t kMaxChunkStreams = 64;          // chunk stream ids seen on one connection
    static constexpr size_t kMaxUnfinishedMessages = 8;     // begun and not yet complete, at once
    static constexpr uint32_t kMaxMessageBytes = 1 << 20;   // announced length of one message
    static constexpr uint64_t kMaxBufferedBytes = 2 << 20;  // all unfinished messages together

    struct InboundChunkStream {
        uint8_t messageType = 0;
        uint32_t messageLength = 0;
        int32_t messageStreamId = 0;
        uint32_t timestamp = 0;
        uint32_t lastTimestampDelta = 0;
        bool extendedTimestamp = false;
        bool unfinished = false;  // a message has begun and is not complete
        std::vector<uint8_t> payload;
        uint64_t bytesReceived = 0;
    };

    // Takes bytes as they came from the server.
    void feed(const uint8_t* data, size_t size);
    // The next complete message, if the bytes fed so far hold one.
    Status next(uint8_t& type, std::vector<uint8_t>& payload);
    // How many bytes the next step needs at least (1 or more): read no more than this to stay
    // within the current chunk.
    size_t bytesWanted() const;
    // Bytes held: fed and not yet parsed, plus the parts of unfinished messages.
    uint64_t bufferedBytes() const { return (m_input.size() - m_inputPos) + m_payloadBytes; }
    // Why next() failed.
    const Message& error() const { return m_error; }

    // Reads chunks through read until one message is complete. firstByte is the basic header's
    // first byte when the caller has already read it. False when read fails or the reader fails.
    bool readMessage(const ReadExact& read, uint8_t& type, std::vector<uint8_t>& payload,
                     std::optional<uint8_t> firstByte = std::nullopt);

    // A value of 0 keeps the old size.
    void setChunkSize(uint32_t size);
    uint32_t chunkSize() const { return m_chunkSize; }
    // Timestamp of the last message completed on a chunk stream (0 when unknown).
    uint32_t timestamp(int csid) const;
    void reset();

private:
    // The length of the chunk header that starts the unparsed input, as far as the bytes at hand
    // tell; complete is true when they tell it all.
    size_t headerBytes(bool& complete) const;
    bool startChunk();
    Status failWith(Message error);
    void compactInput();

    std::map<int, InboundChunkStream> m_streams;
    uint32_t m_chunkSize = 128;
    std::vector<uint8_t> m_input;
    size_t m_inputPos = 0;
    uint64_t m_payloadBytes = 0;  // in the payloads of unfinished messages
    size_t m_unfinished = 0;
    bool m_inChunk = false;  // the header is read; m_chunkLeft body bytes follow for m_chunkCsid
    int m_chunkCsid = 0;
    uint64_t m_chunkLeft = 0;
    bool m_failed = false;
    Message m_error;
};

}  // namespace kestrelux
