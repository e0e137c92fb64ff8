/*
 * Checks the RTMP command helpers built on AMF0: application names and tcUrl from a ServerAddress,
 * the exact bytes of encoded commands, reading a status info object, reading a command's head,
 * deciding whether a status ends publishing, and naming the server for messages. statusCommand
 * builds payloads with the amf0 writers in the order a server sends them: name, optional
 * transaction id, null, then the info object. Parsers are fed either these payloads or hand-made
 * truncated and malformed bytes, and their results are compared with fixed text.
 */
#include "output/amf0.h"
#include "output/rtmpcommands.h"
#include "output/serveraddress.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace kestrelux {
namespace {

using Bytes = std::vector<uint8_t>;

// An info object with the given string properties, after a command head and a null.
Bytes statusCommand(const std::string& name, std::optional<double> id,
                    const std::vector<std::pair<std::string, std::string>>& properties, bool ecma = false)
{
    Bytes out;
    amf0::writeString(out, name);
    if (id) amf0::writeNumber(out, *id);
    amf0::writeNull(out);
    // The ECMA form writes the ECMA array marker and a four-byte count by hand, then relies on the
    // same property list and object end marker as the plain object.
    if (ecma)
        out.insert(out.end(), {0x08, 0, 0, 0, 9});
    else
        amf0::writeObjectStart(out);
    for (const auto& [key, value] : properties) {
        amf0::writePropertyName(out, key);
        // level-number is written as a number, not a string, so readers must step over values of
        // other types for keys they do not keep.
        if (key == "level-number") {
            amf0::writeNumber(out, 1);
        } else {
            amf0::writeString(out, value);
        }
    }
    amf0::writeObjectEnd(out);
    return out;
}

TEST(RtmpCommands, ApplicationNameAndTcUrl)
{
    const std::pair<const char*, const char*> names[] = {
        {"", "broadcast"}, {"/", "broadcast"}, {"/live", "live"}, {"/live/sub", "live/sub"}, {"live", "live"},
    };
    for (const auto& [path, name] : names)
        EXPECT_EQ(rtmpApplicationName(path), name) << path;

    struct Case {
        const char* scheme;
        uint16_t port;
        const char* path;
        const char* expected;
    };
    const Case urls[] = {
        {"rtmp", 1935, "/live", "rtmp://host.example:1935/live"},
        {"rtmps", 443, "/app", "rtmps://host.example:443/app"},
        {"https", 443, "", "rtmp://host.example:443"},  // only "rtmps" gives rtmps
    };
    for (const Case& c : urls) {
        ServerAddress address;
        address.scheme = c.scheme;
        address.host = "host.example";
        address.port = c.port;
        address.path = c.path;
        EXPECT_EQ(rtmpTcUrl(address), c.expected);
    }
}

TEST(RtmpCommands, CommandBytes)
{
    // String marker, two-byte big-endian length 12 and the name, then number marker and eight-byte
    // double for the transaction id, then the null marker.
    EXPECT_EQ(rtmpCommand("createStream", 4),
              (Bytes{0x02, 0,   12,   'c',  'r',  'e', 'a', 't', 'e', 'S', 't', 'r', 'e',
                     'a',  'm', 0x00, 0x40, 0x10, 0,   0,   0,   0,   0,   0,   0x05}));
    // After the name, transaction id and null come two strings: the stream key and then "live".
    EXPECT_EQ(rtmpPublishCommand("k"),
              (Bytes{0x02, 0, 7, 'p',  'u',  'b', 'l', 'i', 's',  'h', 0x00, 0x40, 0x18, 0,   0,  0,
                     0,    0, 0, 0x05, 0x02, 0,   1,   'k', 0x02, 0,   4,    'l',  'i',  'v', 'e'}));

    const Bytes connect = rtmpConnectCommand("live", "rtmp://h:1935/live");
    const uint8_t* cursor = connect.data();
    const uint8_t* end = connect.data() + connect.size();
    std::string text;
    double id = 0;
    ASSERT_TRUE(amf0::readString(cursor, end, text));
    EXPECT_EQ(text, "connect");
    ASSERT_TRUE(amf0::readNumber(cursor, end, id));
    EXPECT_EQ(id, 1);
    // The keys and values in the order the connect object writes them, each followed by a space as
    // the loop below appends them.
    const std::string expectedTail = "app live type nonprivate flashVer FMLE/3.0 (compatible; FMSc/1.0) "
                                     "swfUrl rtmp://h:1935/live tcUrl rtmp://h:1935/live ";
    ASSERT_EQ(*cursor++, 0x03);
    std::string seen;
    // More than 3 bytes remaining means another property; the final three bytes are the object end
    // marker checked below.
    while (end - cursor > 3) {
        // Property names carry a two-byte big-endian length and no type marker, so they are read
        // by hand rather than with readString.
        const size_t length = static_cast<size_t>(cursor[0] << 8 | cursor[1]);
        seen += std::string(reinterpret_cast<const char*>(cursor + 2), length) + " ";
        cursor += 2 + length;
        ASSERT_TRUE(amf0::readString(cursor, end, text));
        seen += text + " ";
    }
    EXPECT_EQ(seen, expectedTail);
    EXPECT_EQ(Bytes(cursor, end), (Bytes{0, 0, 9}));
}

TEST(RtmpCommands, ReadStatusInfo)
{
    struct Case {
        const char* name;
        Bytes info;
        bool ok;
        const char* code;
        const char* description;
    };
    Bytes full = statusCommand(
        "x", 0, {{"level", "error"}, {"code", "C"}, {"level-number", ""}, {"description", "D"}});
    Bytes ecma = statusCommand("x", 0, {{"code", "E"}}, true);
    Bytes skipHead = [](Bytes b) {
        // Drops the head: 3 + 1 bytes for the name "x", 1 + 8 for the number id and 1 for the
        // null, 14 bytes in all, which the ECMA case also skips.
        return Bytes(b.begin() + 3 + 1 + 9 + 1, b.end());
    }(full);  // name, id, null
    const Case cases[] = {
        {"object", skipHead, true, "C", "D"},
        {"ECMA array", Bytes(ecma.begin() + 14, ecma.end()), true, "E", ""},
        {"empty object", {0x03, 0, 0, 0x09}, true, "", ""},
        {"code not a string", {0x03, 0, 4, 'c', 'o', 'd', 'e', 0x05, 0, 0, 9}, false, "", ""},
        {"no end marker", {0x03, 0, 4, 'c', 'o', 'd', 'e', 0x02, 0, 1, 'X'}, false, "", ""},
        {"name past the end", {0x03, 0, 40, 'c'}, false, "", ""},
        {"not an object", {0x05}, false, "", ""},
        {"truncated ECMA count", {0x08, 0, 0}, false, "", ""},
        {"nothing", {}, false, "", ""},
    };
    for (const Case& c : cases) {
        const uint8_t* cursor = c.info.data();
        // Preset to "old": the ECMA and empty cases expect "", so a successful read clears fields
        // the info lacks.
        std::string code = "old", description = "old";
        EXPECT_EQ(readStatusInfo(cursor, c.info.data() + c.info.size(), code, description), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(code, c.code) << c.name;
            EXPECT_EQ(description, c.description) << c.name;
        }
    }
}

TEST(RtmpCommands, ParseCommandHead)
{
    const RtmpCommand withId = parseRtmpCommand(statusCommand("onStatus", 0, {}));
    EXPECT_TRUE(withId.hasName);
    EXPECT_TRUE(withId.hasTransactionId);
    EXPECT_EQ(withId.name, "onStatus");

    // ffmpeg's onFCPublish has no transaction id: the name still reads.
    RtmpCommand withoutId = parseRtmpCommand(statusCommand("onFCPublish", std::nullopt, {{"code", "X"}}));
    EXPECT_TRUE(withoutId.hasName);
    EXPECT_FALSE(withoutId.hasTransactionId);
    EXPECT_EQ(withoutId.name, "onFCPublish");

    // The payload starts with a number marker, not a string, so no name is read.
    EXPECT_FALSE(parseRtmpCommand(Bytes{0x00, 1}).hasName);
}

TEST(RtmpCommands, StatusWhilePublishing)
{
    struct Case {
        const char* name;
        Bytes payload;
        const char* stopped;  // nullptr: ignored
    };
    // Only onStatus with a transaction id and a failing code, or any _error, yields a message; the
    // code goes in brackets, followed by ": description" when present.
    const Case cases[] = {
        {"unpublish", statusCommand("onStatus", 0, {{"code", "NetStream.Unpublish.Success"}}), nullptr},
        {"publish start", statusCommand("onStatus", 0, {{"code", "NetStream.Publish.Start"}}), nullptr},
        {"harmless", statusCommand("onStatus", 0, {{"code", "NetStream.Play.Reset"}}), nullptr},
        {"other command", statusCommand("onBWDone", 0, {{"code", "NetStream.Publish.Failed"}}), nullptr},
        {"failed with description",
         statusCommand("onStatus", 0, {{"code", "NetStream.Publish.Failed"}, {"description", "gone"}}),
         "The server stopped the stream [NetStream.Publish.Failed]: gone"},
        {"closed", statusCommand("onStatus", 0, {{"code", "NetConnection.Connect.Closed"}}),
         "The server stopped the stream [NetConnection.Connect.Closed]"},
        {"bad name", statusCommand("onStatus", 0, {{"code", "NetStream.Publish.BadName"}}),
         "The server stopped the stream [NetStream.Publish.BadName]"},
        {"any _error", statusCommand("_error", 0, {}), "The server stopped the stream"},
        {"without id", statusCommand("onStatus", std::nullopt, {{"code", "NetStream.Publish.Failed"}}),
         nullptr},
        {"garbage", Bytes{0x02, 0, 8, 'o', 'n'}, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<Message> stopped = rtmpStreamStoppedMessage(c.payload);
        if (!c.stopped) {
            EXPECT_FALSE(stopped.has_value()) << c.name;
        } else {
            ASSERT_TRUE(stopped.has_value()) << c.name;
            EXPECT_EQ(stopped->render(), c.stopped) << c.name;
        }
    }
}

TEST(RtmpCommands, ServerNames)
{
    struct Case {
        const char* host;
        const char* capitalised;
        const char* plain;
    };
    const Case cases[] = {
        {"rtmp.mixcloud.com", "Mixcloud", "Mixcloud"},
        {"a.rtmp.youtube.com", "YouTube Live", "YouTube Live"},
        {"live.twitch.tv", "Twitch", "Twitch"},
        {"127.0.0.1", "The server", "the server"},
    };
    for (const Case& c : cases) {
        // Known hosts give the same service name either way; any other host falls back to a
        // generic phrase whose case follows the Capitalised argument.
        EXPECT_EQ(rtmpServerName(c.host, Capitalised::Yes).render(), c.capitalised) << c.host;
        EXPECT_EQ(rtmpServerName(c.host, Capitalised::No).render(), c.plain) << c.host;
    }
    // Compares the message's own text field rather than its rendering.
    EXPECT_STREQ(rtmpServerName("127.0.0.1", Capitalised::Yes).text,
                 "The server");  // translatable, not plain
}

}  // namespace
}  // namespace kestrelux
