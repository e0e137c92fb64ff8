#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The few AMF0 values an RTMP publisher writes and the ones it must read or step over in a
// server's answers. Pure functions without state; readers never read at or past end.
namespace kestrelux::amf0 {

enum Marker : uint8_t {
    kNumber = 0x00,
    kBoolean = 0x01,
    kString = 0x02,
    kObject = 0x03,
    kNull = 0x05,
    kUndefined = 0x06,
    kEcmaArray = 0x08,
    kObjectEnd = 0x09,
    kDate = 0x0B,
};

constexpr int kMaxObjectDepth = 32;  // nested objects accepted by skipValue: depths 0..31

// Each writer appends to out. Strings and names longer than 65535 bytes are cut to that length,
// since the length field has 16 bits.
void writeNumber(std::vector<uint8_t>& out, double value);
void writeBoolean(std::vector<uint8_t>& out, bool value);
void writeString(std::vector<uint8_t>& out, const std::string& value);
void writeNull(std::vector<uint8_t>& out);
void writeObjectStart(std::vector<uint8_t>& out);
void writeObjectEnd(std::vector<uint8_t>& out);
void writePropertyName(std::vector<uint8_t>& out, const std::string& name);

// False on a wrong marker or too few bytes; the cursor may then stand anywhere up to end.
bool readNumber(const uint8_t*& cursor, const uint8_t* end, double& out);
bool readString(const uint8_t*& cursor, const uint8_t* end, std::string& out);
// Steps over exactly one value of any known type, nested objects included.
bool skipValue(const uint8_t*& cursor, const uint8_t* end, int depth = 0);

}  // namespace kestrelux::amf0
