/*
 * Checks readRocketBroadcaster on a fixture with several streams and on inline JSON. The fixture
 * test compares each imported server in order with expectServer and then the whole list of notes.
 * The inline cases pin down how protocol numbers, ports, stream ids and codecs are read or
 * defaulted, and how streams that are not objects are counted. The refusals pin down the two error
 * texts.
 */
#include "import/settingsimport.h"
#include "tests/import/importfixtures.h"

#include <gtest/gtest.h>

namespace kestrelux::SettingsImport {
namespace {

using qwtest::expectServer;
using qwtest::importFixture;
using qwtest::notesOf;
using qwtest::ServerFields;

TEST(RocketBroadcasterReader, StreamsOfAFile)
{
    // One stream in the fixture has a server type the reader does not know and is skipped with a
    // note, which leaves three servers.
    const Result result = readRocketBroadcaster(importFixture("rocket/three-streams.rbroadcast"));
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.program, "Rocket Broadcaster");
    ASSERT_EQ(result.servers.size(), 3u);

    ServerFields first;
    first.name = "Stream 1";
    first.stationName = "Stream 1";
    first.type = ServerType::Icecast2;
    first.useTls = true;
    first.url = "http://tls.example.org:8443/live.opus";
    first.username = "source";
    first.format = "opus";
    first.bitrateKbps = 96;
    first.genre = "Pop";
    first.description = "Main stream";
    first.homepage = "https://rocket.example.org";
    first.isPublic = false;
    first.password = "rocket-one";
    expectServer(result.servers[0], first);

    ServerFields second;
    second.name = "Shoutcast 2 Relay";
    second.stationName = "Shoutcast 2 Relay";
    second.type = ServerType::Shoutcast2;
    second.url = "http://sc2.example.org:8000";
    second.username = "source";
    second.format = "mp3";
    second.genre = "Pop";
    second.isPublic = true;
    second.shoutcastStreamId = 1;  // 0 in the file
    second.password = "rocket-two";
    expectServer(result.servers[1], second);

    ServerFields third;
    third.name = "Old Shoutcast";
    third.stationName = "Old Shoutcast";
    third.type = ServerType::Shoutcast1;
    third.url = "http://sc1.example.org:8002";
    third.username = "admin";
    third.format = "mp3";
    third.bitrateKbps = 128;  // 400 in the file
    third.isPublic = true;
    third.password = "rocket-three";
    expectServer(result.servers[2], third);

    // Notes follow stream order, and the sound-processing note comes last; the processing itself
    // is not taken over, so result.processing stays false.
    EXPECT_EQ(
        notesOf(result),
        (std::vector<std::string>{
            "Shoutcast 2 Relay: AAC is not available in Quillonwave; MP3 is used instead.",
            "Old Shoutcast: a Shoutcast 1 server only carries MP3; switched to MP3.",
            "\"Future Protocol\" uses a server type Quillonwave does not know; skipped.",
            "Rocket's sound processing (\"FM Loud\") is not copied; Quillonwave uses its own AGC (Normal). "
            "Adjust it in Settings > Sound.",
        }));
    EXPECT_FALSE(result.processing);
    EXPECT_FALSE(result.recording);
}

TEST(RocketBroadcasterReader, Streams)
{
    struct Case {
        const char* json;
        const char* protocol;  // null: skipped
        const char* url;
        int streamId;
        const char* format;
    };
    // Each case checks the last server read. Protocol 4 gives shoutcast2 and keeps stream id 5,
    // and protocol 2 gives shoutcast on port 8100 with the mount dropped. A fractional port, a
    // fractional protocol or a port given as a string falls back to icecast2 on port 8000. Without
    // a stream id the id is 1, and the codec is mp3 unless an encoder object names another.
    const Case cases[] = {
        {R"({"streams":[{"protocol":4,"hostname":"h","streamid":5,"audioencoder":{"codec":"Opus"}}]})",
         "shoutcast2", "http://h:8000", 5, "opus"},
        {R"({"streams":[{"protocol":2,"hostname":"h","port":8100,"mountpoint":"m"}]})", "shoutcast",
         "http://h:8100", 1, "mp3"},
        {R"({"streams":[{"protocol":0,"hostname":"h","port":8100.5,"mountpoint":"m"}]})", "icecast2",
         "http://h:8000/m", 1, "mp3"},
        {R"({"streams":[{"protocol":2.5,"hostname":"h","port":"8100"}]})", "icecast2", "http://h:8000", 1,
         "mp3"},
        {R"({"streams":[{"protocol":-1,"hostname":"h"}, {"protocol":0,"hostname":"k"}]})", "icecast2",
         "http://k:8000", 1, "mp3"},
        {R"({"streams":[7, {"hostname":"k","audioencoder":"mp3"}]})", "icecast2", "http://k:8000", 1, "mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Result result = readRocketBroadcaster(c.json);
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        ASSERT_FALSE(result.servers.empty());
        const ServerProfile& p = result.servers.back().profile;
        // parseServerType turns the expected protocol name into the same type value the reader
        // stores.
        EXPECT_EQ(p.type, parseServerType(c.protocol));
        EXPECT_EQ(p.url, c.url);
        EXPECT_EQ(p.shoutcastStreamId, c.streamId);
        EXPECT_EQ(p.format, c.format);
    }
    // A stream that is not an object counts as an empty one and still takes its place in the numbering.
    const Result numbered = readRocketBroadcaster(R"({"streams":[7, {"servername":" "}]})");
    // The blank servername counts as none, so both streams fall back to numbered names.
    ASSERT_EQ(numbered.servers.size(), 2u);
    EXPECT_EQ(numbered.servers[0].profile.name, "Stream 1");
    EXPECT_EQ(numbered.servers[1].profile.name, "Stream 2");
    // An empty processing name adds no note.
    EXPECT_TRUE(readRocketBroadcaster(R"({"streams":[{}],"bdsp":[{"program_name":""}]})").notes.isEmpty());
}

TEST(RocketBroadcasterReader, Refusals)
{
    // Broken JSON, a missing streams key, streams that are not an array and a top-level array are
    // not Rocket files. An empty array, or one whose only stream has an unknown protocol number,
    // is a Rocket file with no streams.
    const char* notRocket = "This is not a Rocket Broadcaster settings file.";
    const char* noStreams = "No streams found in this Rocket Broadcaster file.";
    const std::pair<const char*, const char*> cases[] = {
        {"{", notRocket},  {R"({"stream":[]})", notRocket},  {R"({"streams":{}})", notRocket},
        {"[]", notRocket}, {R"({"streams":[]})", noStreams}, {R"({"streams":[{"protocol":9}]})", noStreams},
    };
    for (const auto& [json, error] : cases)
        EXPECT_EQ(readRocketBroadcaster(json).error.toStdString(), error) << json;
}

}  // namespace
}  // namespace kestrelux::SettingsImport
