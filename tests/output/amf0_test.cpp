/*
 * Checks the AMF0 writers byte for byte, the bounds-checked readers, and skipValue on truncated,
 * unsupported and deeply nested input, then reads back a short written sequence. Readers take a
 * cursor by reference plus an end pointer, return false on bad input, and advance the cursor past
 * what they consume. Writers append a type marker and payload to a byte vector.
 */
#include "output/amf0.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrelux {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds depth objects, each holding property "a" whose value is the next object, with the
// innermost one empty, followed by depth end markers. Depth 2 gives 03 00 01 'a' 03 00 00 09 00 00
// 09, eleven bytes.
Bytes nested(int depth)
{
    Bytes out;
    for (int i = 0; i < depth; ++i) {
        out.push_back(0x03);
        if (i + 1 < depth) out.insert(out.end(), {0x00, 0x01, 'a'});
    }
    for (int i = 0; i < depth; ++i)
        out.insert(out.end(), {0x00, 0x00, 0x09});
    return out;
}

// Numbers follow their marker as big-endian IEEE 754 doubles, and strings carry a 16-bit
// big-endian length before the bytes. Property names are written without a marker.
TEST(Amf0, Writers)
{
    struct Case {
        const char* name;
        std::function<void(Bytes&)> write;
        Bytes expected;
    };
    const Case cases[] = {
        {"number 1", [](Bytes& b) { amf0::writeNumber(b, 1.0); }, {0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"number -2.5", [](Bytes& b) { amf0::writeNumber(b, -2.5); }, {0x00, 0xC0, 0x04, 0, 0, 0, 0, 0, 0}},
        {"number 0", [](Bytes& b) { amf0::writeNumber(b, 0); }, {0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"true", [](Bytes& b) { amf0::writeBoolean(b, true); }, {0x01, 0x01}},
        {"false", [](Bytes& b) { amf0::writeBoolean(b, false); }, {0x01, 0x00}},
        {"string", [](Bytes& b) { amf0::writeString(b, "live"); }, {0x02, 0x00, 0x04, 'l', 'i', 'v', 'e'}},
        {"empty string", [](Bytes& b) { amf0::writeString(b, ""); }, {0x02, 0x00, 0x00}},
        {"null", [](Bytes& b) { amf0::writeNull(b); }, {0x05}},
        {"object start", [](Bytes& b) { amf0::writeObjectStart(b); }, {0x03}},
        {"object end", [](Bytes& b) { amf0::writeObjectEnd(b); }, {0x00, 0x00, 0x09}},
        {"property name", [](Bytes& b) { amf0::writePropertyName(b, "app"); }, {0x00, 0x03, 'a', 'p', 'p'}},
    };
    for (const Case& c : cases) {
        // The leading byte must come through untouched, ahead of the appended value.
        Bytes out{0xEE};  // writers append
        c.write(out);
        Bytes expected{0xEE};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << c.name;
    }
}

// 70000 bytes do not fit the 16-bit length field, so the string is cut to 65535 bytes and the
// length reads FF FF.
TEST(Amf0, OverlongStringIsCutToItsLengthField)
{
    Bytes out;
    amf0::writeString(out, std::string(70000, 'x'));
    ASSERT_EQ(out.size(), 3u + 65535u);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 0xFF);
}

// A number needs its marker and all eight bytes after it. On success the cursor stops right behind
// the value, leaving any following byte for the next reader.
TEST(Amf0, ReadNumber)
{
    struct Case {
        Bytes input;
        bool ok;
        double value;
        size_t consumed;
    };
    const Case cases[] = {
        {{0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, true, 1.0, 9},
        {{0x00, 0x40, 0x10, 0, 0, 0, 0, 0, 0, 0x05}, true, 4.0, 9},  // stops behind the value
        {{0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0}, false, 0, 0},            // 7 bytes after the marker
        {{0x02, 0x00, 0x00}, false, 0, 0},                           // wrong marker
        {{}, false, 0, 0},
    };
    for (const Case& c : cases) {
        const uint8_t* cursor = c.input.data();
        // value is preset to -1 and is checked only when the read succeeds.
        double value = -1;
        EXPECT_EQ(amf0::readNumber(cursor, c.input.data() + c.input.size(), value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(static_cast<size_t>(cursor - c.input.data()), c.consumed);
        }
    }
}

// A string whose length exceeds the bytes left must fail, whether the length is off by one or near
// 65535.
TEST(Amf0, ReadString)
{
    struct Case {
        Bytes input;
        bool ok;
        std::string value;
    };
    const Case cases[] = {
        {{0x02, 0x00, 0x00}, true, ""},
        {{0x02, 0x00, 0x07, '_', 'r', 'e', 's', 'u', 'l', 't'}, true, "_result"},
        {{0x02, 0x00, 0x08, '_', 'r', 'e', 's', 'u', 'l', 't'}, false, ""},  // one byte short
        {{0x02, 0xFF, 0xFF, 'a'}, false, ""},                                // huge length
        {{0x02, 0x00}, false, ""},                                           // truncated length
        {{0x00, 0x00, 0x01, 'a'}, false, ""},                                // wrong marker
        {{}, false, ""},
    };
    for (const Case& c : cases) {
        const uint8_t* cursor = c.input.data();
        std::string value = "untouched";
        EXPECT_EQ(amf0::readString(cursor, c.input.data() + c.input.size(), value), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(cursor, c.input.data() + c.input.size());
        }
    }
}

// skipValue consumes one whole value, including every property of an object. An object ends either
// at an empty name followed by 09 or at a lone 09 where a name would start. An ECMA array's
// four-byte count is read and then ignored. Date takes its marker plus ten bytes. Unsupported
// types fail, and nesting deeper than 32 objects fails.
TEST(Amf0, SkipValue)
{
    struct Case {
        const char* name;
        Bytes input;
        bool ok;
        size_t consumed;
    };
    const Case cases[] = {
        {"number", {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x05}, true, 9},
        {"boolean", {0x01, 0x01}, true, 2},
        {"string", {0x02, 0x00, 0x02, 'h', 'i'}, true, 5},
        {"null", {0x05, 0x05}, true, 1},
        {"undefined", {0x06}, true, 1},
        {"date", {0x0B, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0}, true, 11},
        {"object", {0x03, 0x00, 0x01, 'a', 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 0x00, 0x09}, true, 16},
        {"empty object", {0x03, 0x00, 0x00, 0x09}, true, 4},
        {"ECMA array, count ignored",
         {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 'k', 0x05, 0x00, 0x00, 0x09},
         true,
         12},
        {"object ending in a lone end marker", {0x03, 0x00, 0x01, 'a', 0x05, 0x09}, true, 6},
        {"object without an end", {0x03, 0x00, 0x01, 'a', 0x05}, false, 0},
        {"object, empty name without end marker", {0x03, 0x00, 0x00, 0x05}, false, 0},
        {"object, name runs past the end", {0x03, 0x00, 0x09, 'a', 'b'}, false, 0},
        {"object, value truncated", {0x03, 0x00, 0x01, 'a', 0x00, 1, 2}, false, 0},
        {"truncated number", {0x00, 1, 2, 3}, false, 0},
        {"truncated boolean", {0x01}, false, 0},
        {"string with huge length", {0x02, 0xFF, 0xFF, 'a'}, false, 0},
        {"truncated date", {0x0B, 1, 2, 3, 4, 5, 6, 7, 8, 0}, false, 0},
        {"truncated ECMA count", {0x08, 0x00, 0x00}, false, 0},
        {"bare object end", {0x09}, false, 0},
        {"movie clip", {0x04}, false, 0},
        {"reference", {0x07, 0x00, 0x01}, false, 0},
        {"strict array", {0x0A, 0, 0, 0, 0}, false, 0},
        {"long string", {0x0C, 0, 0, 0, 0}, false, 0},
        {"nothing", {}, false, 0},
        {"nested 32 deep", nested(32), true, nested(32).size()},
        {"nested 33 deep", nested(33), false, 0},
    };
    for (const Case& c : cases) {
        const uint8_t* cursor = c.input.data();
        const uint8_t* end = c.input.data() + c.input.size();
        EXPECT_EQ(amf0::skipValue(cursor, end), c.ok) << c.name;
        // The cursor must never pass end, even when skipping fails partway through.
        EXPECT_LE(cursor, end) << c.name;
        if (c.ok) {
            EXPECT_EQ(static_cast<size_t>(cursor - c.input.data()), c.consumed) << c.name;
        }
    }
}

// A command-like sequence, with a name, an id, an object and a null, reads back with the readers
// and skipValue, and ends exactly at end.
TEST(Amf0, WrittenValuesReadBack)
{
    Bytes out;
    amf0::writeString(out, "connect");
    amf0::writeNumber(out, 1);
    amf0::writeObjectStart(out);
    amf0::writePropertyName(out, "app");
    amf0::writeString(out, "live");
    amf0::writePropertyName(out, "ok");
    amf0::writeBoolean(out, true);
    amf0::writeObjectEnd(out);
    amf0::writeNull(out);

    const uint8_t* cursor = out.data();
    const uint8_t* end = out.data() + out.size();
    std::string name;
    double id = 0;
    ASSERT_TRUE(amf0::readString(cursor, end, name));
    ASSERT_TRUE(amf0::readNumber(cursor, end, id));
    ASSERT_TRUE(amf0::skipValue(cursor, end));
    ASSERT_TRUE(amf0::skipValue(cursor, end));
    EXPECT_EQ(name, "connect");
    EXPECT_EQ(id, 1.0);
    EXPECT_EQ(cursor, end);
}

}  // namespace
}  // namespace kestrelux
