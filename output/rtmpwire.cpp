#include "output/rtmpwire.h"

#include <algorithm>
#include <random>

namespace kestrelux::rtmp {
namespace {

constexpr size_t kHandshakeTimeBytes = 8;  // time and zero fields before the random part

// Appends the payload in pieces of at most chunkSize bytes, each after the first behind a type-3
// header (and the extended timestamp again when the message has one).
void appendPieces(std::vector<uint8_t>& out, uint32_t csid, const uint8_t* data, size_t length,
                  uint32_t chunkSize, bool extended, uint32_t extendedValue)
{
    const size_t piece = std::max<uint32_t>(chunkSize, 1);
    for (size_t offset = 0; offset < length; offset += piece) {
        if (offset > 0) {
            writeChunkBasicHeader(out, csid, 3);
            if (extended) appendU32(out, extendedValue);
        }
        const size_t n = std::min(piece, length - offset);
        out.insert(out.end(), data + offset, data + offset + n);
    }
}

}  // namespace

std::vector<uint8_t> handshakeC0C1(uint32_t seed)
{
    std::vector<uint8_t> out(1 + kHandshakeBytes, 0);
    out[0] = kVersion;
    std::mt19937 random(seed);
    for (size_t i = 1 + kHandshakeTimeBytes; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(random());
    return out;
}

std::vector<uint8_t> handshakeC2(const uint8_t* s1, const uint8_t* c1)
{
    std::vector<uint8_t> out(s1, s1 + kHandshakeBytes);
    std::copy(c1, c1 + 4, out.begin() + 4);
    return out;
}

void writeChunkBasicHeader(std::vector<uint8_t>& out, uint32_t csid, uint8_t fmt)
{
    const auto top = static_cast<uint8_t>(fmt << 6);
    if (csid >= 2 && csid <= 63) {
        out.push_back(static_cast<uint8_t>(top | csid));
    } else if (csid >= 64 && csid <= 319) {
        out.push_back(top);
        out.push_back(static_cast<uint8_t>(csid - 64));
    } else {
        out.push_back(static_cast<uint8_t>(top | 1));
        out.push_back(static_cast<uint8_t>((csid - 64) & 0xFF));
        out.push_back(static_cast<uint8_t>((csid - 64) >> 8));
    }
}

void packMessage(std::vector<uint8_t>& out, uint32_t csid, uint8_t type, int32_t messageStreamId,
                 uint32_t timestamp, const uint8_t* data, size_t length, uint32_t chunkSize)
{
    const bool extended = timestamp >= kMaxTimestampField;
    writeChunkBasicHeader(out, csid, 0);
    appendU24(out, std::min(timestamp, kMaxTimestampField));
    appendU24(out, static_cast<uint32_t>(length));
    out.push_back(type);
    appendU32LittleEndian(out, static_cast<uint32_t>(messageStreamId));
    if (extended) appendU32(out, timestamp);
    appendPieces(out, csid, data, length, chunkSize, extended, timestamp);
}

void packMediaMessage(std::vector<uint8_t>& out, OutboundChunkStream& stream, uint8_t type,
                      int32_t messageStreamId, uint32_t timestamp, const uint8_t* data, size_t length,
                      uint32_t chunkSize)
{
    const auto length32 = static_cast<uint32_t>(length);
    uint8_t fmt = 0;
    uint32_t value = timestamp;
    if (type != kData && timestamp != 0 && stream.hasPrevious) {
        value = timestamp - stream.lastTimestamp;
        fmt = (length32 == stream.lastLength && type == stream.lastType) ? 2 : 1;
    }
    const bool extended = value >= kMaxTimestampField;
    writeChunkBasicHeader(out, kMediaStream, fmt);
    appendU24(out, std::min(value, kMaxTimestampField));
    if (fmt <= 1) {
        appendU24(out, length32);
        out.push_back(type);
    }
    if (fmt == 0) appendU32LittleEndian(out, static_cast<uint32_t>(messageStreamId));
    if (extended) appendU32(out, value);
    appendPieces(out, kMediaStream, data, length, chunkSize, extended, value);
    stream.hasPrevious = true;
    stream.lastLength = length32;
    stream.lastType = type;
    stream.lastTimestamp = timestamp;
}

void appendU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void appendU24(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 16));
    appendU16(out, value);
}

void appendU32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 24));
    appendU24(out, value);
}

void appendU32LittleEndian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t readU16(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
}

uint32_t readU24(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 16 | readU16(bytes + 1);
}

uint32_t readU32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | readU24(bytes + 1);
}

uint32_t readU32LittleEndian(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[3]) << 24 | static_cast<uint32_t>(bytes[2]) << 16 |
           static_cast<uint32_t>(bytes[1]) << 8 | bytes[0];
}

}  // namespace kestrelux::rtmp
