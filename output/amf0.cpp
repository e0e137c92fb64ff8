/*
 * Writes the AMF0 values an RTMP publisher sends and reads or steps over the ones a server answers
 * with, all in big-endian byte order. Writers append a one-byte marker and the value's bytes to a
 * growing vector. Readers take a cursor by reference and an end pointer, check the marker and the
 * byte count before each step, and only ever move the cursor forward. skipValue and skipObjectBody
 * call each other to walk nested objects and ECMA arrays, raising depth by one per level so that
 * deep nesting stops at kMaxObjectDepth.
 */
#include "output/amf0.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kestrelux::amf0 {
namespace {

constexpr size_t kMaxShortLength = 0xFFFF;

size_t remaining(const uint8_t* cursor, const uint8_t* end)
{
    // Zero once the cursor has reached or passed end, so every length check below compares against
    // a count that cannot wrap.
    return cursor < end ? static_cast<size_t>(end - cursor) : 0;
}

void writeShortText(std::vector<uint8_t>& out, const std::string& text)
{
    // A 70000-byte text is written with length 65535 and only its first 65535 bytes; the two
    // length bytes go high byte first.
    const size_t length = std::min(text.size(), kMaxShortLength);
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

// Steps over a u16 length and that many bytes.
bool skipShortText(const uint8_t*& cursor, const uint8_t* end)
{
    if (remaining(cursor, end) < 2) return false;
    const size_t length = static_cast<size_t>(cursor[0]) << 8 | cursor[1];
    cursor += 2;
    if (remaining(cursor, end) < length) return false;
    cursor += length;
    return true;
}

// Reads property name and value pairs until the closing empty name and end marker; a zero or
// overlong length counts as the end only when an end marker byte follows, otherwise the object is
// rejected.
bool skipObjectBody(const uint8_t*& cursor, const uint8_t* end, int depth)
{
    for (;;) {
        if (remaining(cursor, end) < 2) {
            // Some servers end an object with a lone end marker.
            if (remaining(cursor, end) >= 1 && *cursor == kObjectEnd) {
                ++cursor;
                return true;
            }
            return false;
        }
        const size_t length = static_cast<size_t>(cursor[0]) << 8 | cursor[1];
        cursor += 2;
        if (length == 0 || remaining(cursor, end) < length) {
            if (remaining(cursor, end) >= 1 && *cursor == kObjectEnd) {
                ++cursor;
                return true;
            }
            return false;
        }
        cursor += length;
        // Each property value sits one level deeper, so an object nested 32 levels fails the depth
        // check in skipValue.
        if (!skipValue(cursor, end, depth + 1)) return false;
    }
}

}  // namespace

void writeNumber(std::vector<uint8_t>& out, double value)
{
    out.push_back(kNumber);
    // The double's bit pattern goes out most significant byte first, eight bytes in all, the order
    // readNumber reassembles.
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(bits >> shift));
}

void writeBoolean(std::vector<uint8_t>& out, bool value)
{
    out.push_back(kBoolean);
    out.push_back(value ? 1 : 0);
}

void writeString(std::vector<uint8_t>& out, const std::string& value)
{
    out.push_back(kString);
    writeShortText(out, value);
}

void writeNull(std::vector<uint8_t>& out)
{
    out.push_back(kNull);
}

void writeObjectStart(std::vector<uint8_t>& out)
{
    out.push_back(kObject);
}

void writeObjectEnd(std::vector<uint8_t>& out)
{
    // An empty property name (two zero bytes) followed by the end marker closes an object or an
    // ECMA array.
    out.insert(out.end(), {0x00, 0x00, kObjectEnd});
}

void writePropertyName(std::vector<uint8_t>& out, const std::string& name)
{
    writeShortText(out, name);
}

bool readNumber(const uint8_t*& cursor, const uint8_t* end, double& out)
{
    if (remaining(cursor, end) < 1 || *cursor != kNumber) return false;
    ++cursor;
    if (remaining(cursor, end) < 8) return false;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | cursor[i];
    cursor += 8;
    out = std::bit_cast<double>(bits);
    return true;
}

bool readString(const uint8_t*& cursor, const uint8_t* end, std::string& out)
{
    if (remaining(cursor, end) < 1 || *cursor != kString) return false;
    ++cursor;
    if (remaining(cursor, end) < 2) return false;
    const size_t length = static_cast<size_t>(cursor[0]) << 8 | cursor[1];
    cursor += 2;
    if (remaining(cursor, end) < length) return false;
    out.assign(reinterpret_cast<const char*>(cursor), length);
    cursor += length;
    return true;
}

bool skipValue(const uint8_t*& cursor, const uint8_t* end, int depth)
{
    if (remaining(cursor, end) < 1) return false;
    const uint8_t marker = *cursor++;
    const auto skipBytes = [&](size_t count) {
        if (remaining(cursor, end) < count) return false;
        cursor += count;
        return true;
    };
    switch (marker) {
    case kNumber:
        return skipBytes(8);
    case kBoolean:
        return skipBytes(1);
    case kString:
        return skipShortText(cursor, end);
    case kNull:
    case kUndefined:
        return true;
    // A date is an 8-byte number followed by a 2-byte time zone.
    case kDate:
        return skipBytes(10);
    case kEcmaArray:
        if (!skipBytes(4))  // the count is not to be trusted; the end marker decides
            return false;
        [[fallthrough]];
    case kObject:
        if (depth >= kMaxObjectDepth) return false;
        return skipObjectBody(cursor, end, depth);
    default:
        return false;
    }
}

}  // namespace kestrelux::amf0
