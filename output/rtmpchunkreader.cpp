/*
 * Reassembles RTMP messages from chunks held in one input buffer with a read position. feed()
 * appends bytes. next() parses a chunk header through startChunk(), copies the chunk's body into
 * the payload of its chunk stream, and hands the payload out once the announced message length is
 * reached. Each chunk stream keeps the last header's length, type and timestamp, because shorter
 * headers inherit them. readMessage() drives next() from a blocking source, reading only what
 * bytesWanted() asks for.
 */
#include "output/rtmpchunkreader.h"

#include "output/rtmpwire.h"

#include <algorithm>
#include <string>

namespace kestrelux {

namespace {

// Message header bytes that follow the basic header, indexed by fmt (the top two bits of the first
// byte).
constexpr size_t kMessageHeaderBytes[4] = {11, 7, 3, 0};  // by chunk type
// Consumed bytes are erased only once this many have piled up, so each erase moves a large prefix
// at once. The same value also caps one read in readMessage.
constexpr size_t kCompactAfterBytes = 4096;

}  // namespace

void RtmpChunkReader::feed(const uint8_t* data, size_t size)
{
    // Once failed, the reader drops further input; only reset() brings it back.
    if (size == 0 || m_failed) return;
    compactInput();
    m_input.insert(m_input.end(), data, data + size);
}

void RtmpChunkReader::compactInput()
{
    if (m_inputPos == m_input.size()) {
        m_input.clear();
        m_inputPos = 0;
    } else if (m_inputPos >= kCompactAfterBytes) {
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(m_inputPos));
        m_inputPos = 0;
    }
}

size_t RtmpChunkReader::headerBytes(bool& complete) const
{
    complete = false;
    const uint8_t* p = m_input.data() + m_inputPos;
    const size_t available = m_input.size() - m_inputPos;
    if (available < 1) return 1;
    const int fmt = p[0] >> 6;
    const int low = p[0] & 0x3F;
    // The low six bits pick the basic header length: 0 adds one id byte, 1 adds two, and any other
    // value is the id itself.
    const size_t basic = low == 0 ? 2 : low == 1 ? 3 : 1;
    size_t size = basic + kMessageHeaderBytes[fmt];
    // Example: first byte 0x03 is fmt 0 on stream 3, so 1 + 11 = 12 bytes are reported before the
    // timestamp field can be examined.
    if (available < size) return size;
    bool extended = false;
    if (fmt < 3) {
        extended = rtmp::readU24(p + basic) == rtmp::kMaxTimestampField;
    } else {
        // fmt 3 carries no timestamp, so whether 4 extended bytes follow is taken from the
        // stream's previous header.
        const int csid = low == 0 ? 64 + p[1] : low == 1 ? 64 + p[1] + 256 * p[2] : low;
        const auto it = m_streams.find(csid);
        extended = it != m_streams.end() && it->second.extendedTimestamp;
    }
    if (extended) size += 4;
    complete = available >= size;
    return size;
}

size_t RtmpChunkReader::bytesWanted() const
{
    const size_t available = m_input.size() - m_inputPos;
    // Inside a chunk, this is the body bytes not yet at hand, never less than 1. Outside a chunk,
    // it is the header's missing bytes: e.g. 12 needed with 5 at hand gives 7.
    if (m_inChunk)
        return static_cast<size_t>(
            std::max<uint64_t>(m_chunkLeft - std::min<uint64_t>(m_chunkLeft, available), 1));
    bool complete = false;
    const size_t size = headerBytes(complete);
    return size > available ? size - available : 1;
}

RtmpChunkReader::Status RtmpChunkReader::failWith(Message error)
{
    m_failed = true;
    m_error = std::move(error);
    return Status::Failed;
}

// Parses the chunk header at the input; false when the bytes at hand do not hold all of it, or
// when it breaks a bound (then m_failed is set).
bool RtmpChunkReader::startChunk()
{
    bool complete = false;
    const size_t size = headerBytes(complete);
    if (!complete) return false;
    const uint8_t* p = m_input.data() + m_inputPos;
    const int fmt = p[0] >> 6;
    int csid = p[0] & 0x3F;
    size_t at = 1;
    if (csid == 0) {
        csid = 64 + p[1];
        at = 2;
    } else if (csid == 1) {
        csid = 64 + p[1] + 256 * p[2];
        at = 3;
    }
    auto found = m_streams.find(csid);
    if (found == m_streams.end()) {
        // A new chunk stream id beyond the bound fails before it is stored.
        if (m_streams.size() >= kMaxChunkStreams) {
            failWith(Message(KX_MSG("The server used more than %1 RTMP chunk streams."),
                             {std::to_string(kMaxChunkStreams)}));
            return false;
        }
        found = m_streams.emplace(csid, InboundChunkStream{}).first;
    }
    InboundChunkStream& stream = found->second;
    const uint8_t* header = p + at;
    const uint8_t* extended = header + kMessageHeaderBytes[fmt];

    bool newMessage = true;
    // fmt 0 sets the timestamp outright. fmt 1 and fmt 2 add a delta, and fmt 2 keeps the previous
    // length and type.
    if (fmt < 3) {
        uint32_t value = rtmp::readU24(header);
        stream.extendedTimestamp = value == rtmp::kMaxTimestampField;
        if (stream.extendedTimestamp) value = rtmp::readU32(extended);
        if (fmt == 0) {
            stream.messageLength = rtmp::readU24(header + 3);
            stream.messageType = header[6];
            stream.messageStreamId = static_cast<int32_t>(rtmp::readU32LittleEndian(header + 7));
            stream.timestamp = value;
        } else {
            if (fmt == 1) {
                stream.messageLength = rtmp::readU24(header + 3);
                stream.messageType = header[6];
            }
            stream.timestamp += value;
        }
        stream.lastTimestampDelta = value;
    } else if (stream.bytesReceived < stream.messageLength) {
        newMessage = false;  // continues the message
    } else {
        stream.timestamp += stream.lastTimestampDelta;
    }

    if (newMessage) {
        // a new header drops what was left of an unfinished message
        if (stream.unfinished) {
            m_payloadBytes -= stream.payload.size();
            --m_unfinished;
            stream.unfinished = false;
        }
        stream.payload.clear();
        stream.bytesReceived = 0;
        // The length is checked before any of the message's bytes are stored, and a failure leaves
        // the input position where it was.
        if (stream.messageLength > kMaxMessageBytes) {
            failWith(
                Message(KX_MSG("The server announced an RTMP message of %1 bytes; at most %2 are expected."),
                        {std::to_string(stream.messageLength), std::to_string(kMaxMessageBytes)}));
            return false;
        }
        // An empty message is not counted as unfinished; next() completes it at once with an empty
        // payload.
        if (stream.messageLength > 0) {
            if (m_unfinished >= kMaxUnfinishedMessages) {
                failWith(Message(KX_MSG("The server began more than %1 RTMP messages at once."),
                                 {std::to_string(kMaxUnfinishedMessages)}));
                return false;
            }
            stream.unfinished = true;
            ++m_unfinished;
        }
    }
    m_inputPos += size;
    m_inChunk = true;
    m_chunkCsid = csid;
    // Example: with chunk size 128 and a 300-byte message of which 256 are received, the chunk
    // body is 44 bytes.
    m_chunkLeft = std::min<uint64_t>(m_chunkSize, stream.messageLength - stream.bytesReceived);
    return true;
}

RtmpChunkReader::Status RtmpChunkReader::next(uint8_t& type, std::vector<uint8_t>& payload)
{
    for (;;) {
        if (m_failed) return Status::Failed;
        if (!m_inChunk && !startChunk()) {
            if (m_failed) return Status::Failed;
            compactInput();
            return Status::NeedMore;
        }
        // startChunk has already created this entry, so operator[] only finds it.
        InboundChunkStream& stream = m_streams[m_chunkCsid];
        const size_t available = m_input.size() - m_inputPos;
        const auto take = static_cast<size_t>(std::min<uint64_t>(m_chunkLeft, available));
        if (take > 0) {
            // Checked before the copy, so the total held in payloads never exceeds the bound.
            if (m_payloadBytes + take > kMaxBufferedBytes) {
                return failWith(
                    Message(KX_MSG("The server's unfinished RTMP messages came to more than %1 bytes."),
                            {std::to_string(kMaxBufferedBytes)}));
            }
            const uint8_t* from = m_input.data() + m_inputPos;
            stream.payload.insert(stream.payload.end(), from, from + take);
            m_inputPos += take;
            m_chunkLeft -= take;
            stream.bytesReceived += take;
            m_payloadBytes += take;
        }
        if (m_chunkLeft > 0) {
            compactInput();
            return Status::NeedMore;
        }
        m_inChunk = false;
        // When the finished chunk does not complete its message, the loop goes on to parse the
        // next header, which may belong to another chunk stream.
        if (stream.bytesReceived >= stream.messageLength) {
            if (stream.unfinished) {
                m_payloadBytes -= stream.payload.size();
                --m_unfinished;
                stream.unfinished = false;
            }
            type = stream.messageType;
            payload = std::move(stream.payload);
            // clear() gives the moved-from vector a known empty state for the next message.
            stream.payload.clear();
            return Status::Message;
        }
    }
}

bool RtmpChunkReader::readMessage(const ReadExact& read, uint8_t& type, std::vector<uint8_t>& payload,
                                  std::optional<uint8_t> firstByte)
{
    if (firstByte) feed(&*firstByte, 1);
    std::vector<uint8_t> buffer;
    for (;;) {
        switch (next(type, payload)) {
        case Status::Message:
            return true;
        case Status::Failed:
            return false;
        case Status::NeedMore:
            break;
        }
        // read is never asked for more than the current header or chunk body is known to need, so
        // a blocking read does not wait on bytes the server has not sent. 4096 caps the buffer.
        buffer.resize(std::min<size_t>(bytesWanted(), kCompactAfterBytes));
        if (!read(buffer.data(), buffer.size())) return false;
        feed(buffer.data(), buffer.size());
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
    *this = RtmpChunkReader();
    m_chunkSize = rtmp::kDefaultChunkSize;
}

}  // namespace kestrelux
