#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The byte layout of the RTMP handshake and of outgoing chunks, as pure functions over buffers, so
// that the sink only moves bytes and every layout can be checked byte for byte.
namespace kestrelux::rtmp {

constexpr uint8_t kVersion = 3;
constexpr size_t kHandshakeBytes = 1536;  // C1, S1, C2, S2 each

// Chunk stream ids
constexpr uint32_t kControlStream = 2;
constexpr uint32_t kCommandStream = 3;
constexpr uint32_t kMediaStream = 4;

// Message types
constexpr uint8_t kSetChunkSize = 1;
constexpr uint8_t kAcknowledgement = 3;
constexpr uint8_t kUserControl = 4;
constexpr uint8_t kWindowAckSize = 5;
constexpr uint8_t kSetPeerBandwidth = 6;
constexpr uint8_t kAudio = 8;
constexpr uint8_t kVideo = 9;
constexpr uint8_t kData = 18;
constexpr uint8_t kCommand = 20;

constexpr uint32_t kDefaultChunkSize = 128;
constexpr uint32_t kMaxTimestampField = 0xFFFFFF;  // at and above: extended timestamp

// What was sent last on one outgoing chunk stream, for header compression.
struct OutboundChunkStream {
    bool hasPrevious = false;
    uint32_t lastLength = 0;
    uint8_t lastType = 0;
    uint32_t lastTimestamp = 0;
};

// C0 (the version byte) and C1: zero time, zero bytes, then 1528 bytes from mt19937 seeded with seed.
std::vector<uint8_t> handshakeC0C1(uint32_t seed);
// C2 echoes S1: S1's time, C1's time as the time it was read, then S1's random bytes.
// s1 and c1 each point at kHandshakeBytes bytes.
std::vector<uint8_t> handshakeC2(const uint8_t* s1, const uint8_t* c1);

// fmt in the top two bits; csid in one, two or three bytes.
void writeChunkBasicHeader(std::vector<uint8_t>& out, uint32_t csid, uint8_t fmt);

// One whole message with a type-0 header, cut into chunks of at most chunkSize bytes.
void packMessage(std::vector<uint8_t>& out, uint32_t csid, uint8_t type, int32_t messageStreamId,
                 uint32_t timestamp, const uint8_t* data, size_t length, uint32_t chunkSize);

// One audio, video or data message on the media chunk stream, with a type-1 or type-2 header
// (timestamp delta) where the previous message allows it; updates stream.
void packMediaMessage(std::vector<uint8_t>& out, OutboundChunkStream& stream, uint8_t type,
                      int32_t messageStreamId, uint32_t timestamp, const uint8_t* data, size_t length,
                      uint32_t chunkSize);

// Big-endian and little-endian helpers shared by the sink and its tests.
void appendU16(std::vector<uint8_t>& out, uint32_t value);
void appendU24(std::vector<uint8_t>& out, uint32_t value);
void appendU32(std::vector<uint8_t>& out, uint32_t value);
void appendU32LittleEndian(std::vector<uint8_t>& out, uint32_t value);
uint32_t readU16(const uint8_t* bytes);
uint32_t readU24(const uint8_t* bytes);
uint32_t readU32(const uint8_t* bytes);
uint32_t readU32LittleEndian(const uint8_t* bytes);

}  // namespace kestrelux::rtmp
