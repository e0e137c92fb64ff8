// The Shoutcast 2 sink against the Shoutcast 2 test server (its own thread) and a real icecast2.
#include "engine/debuglog.h"
#include "output/ultravoxsink.h"
#include "tests/output/titlexml.h"
#include "tests/support/icecastserver.h"
#include "tests/support/shoutcast2server.h"
#include "tests/support/tempdir.h"

#include "tests/support/ports.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace kestrelux {
namespace {

using Server = qwtest::Shoutcast2Server;
using Connections = std::vector<Server::Connection>;

constexpr int64_t kShortTimeoutMs = 300;  // only where a test waits for a time-out to expire
// For a wait that must run out at a later stage of the login: the connect and the first request fit
// in it on any machine, and icecast2 keeps a silent client's connection longer (15 s).
constexpr int64_t kLaterStageTimeoutMs = 5000;

SinkConfig configFor(const Server& server)
{
    SinkConfig config;
    config.address.host = "127.0.0.1";
    config.address.port = server.port();
    config.address.password = "source-secret";
    config.contentType = "audio/mpeg";
    config.stationName = "Night Shift";
    config.url = "https://radio.example/";
    config.bitrateKbps = 128;
    config.sampleRateHz = 44100;
    config.channels = 2;
    config.streamId = 1;
    return config;
}

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::string textOf(const std::vector<uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// A small image of the given type: its signature followed by filler bytes.
std::vector<uint8_t> image(const std::string& signature, size_t bytes)
{
    std::vector<uint8_t> out = bytesOf(signature);
    for (size_t i = out.size(); i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(i * 31 + 7));
    return out;
}

const std::string kJpeg("\xFF\xD8\xFF\xE0", 4);
const std::string kPng("\x89PNG\r\n\x1a\n", 8);

void placeTitle(UltravoxSink& sink, const StreamMetadata& metadata, std::vector<uint8_t> cover = {})
{
    sink.inbandMetadata()->place(metadata, std::move(cover));
}

TEST(UltravoxSinkLogin, AnswersOfTheServer)
{
    struct Case {
        const char* name;
        Server::Options options;
        std::string password;
        int32_t streamId;
        int64_t timeoutMs;
        SinkFailureKind kind;      // None: connects
        const char* message;       // the format of the failure message
        std::string renderedPart;  // found in the rendered message
    };
    auto with = [](auto change) {
        Server::Options options;
        change(options);
        return options;
    };
    const Case cases[] = {
        {"right password", {}, "source-secret", 1, 10000, SinkFailureKind::None, nullptr, ""},
        {"stream id 0 logs in as 1", {}, "source-secret", 0, 10000, SinkFailureKind::None, nullptr, ""},
        {"wrong password",
         {},
         "wrong-secret",
         1,
         10000,
         SinkFailureKind::CredentialsRejected,
         "The Shoutcast server rejected the password.",
         ""},
        {"refused login", with([](auto& o) { o.behaviour = Server::Behaviour::RefuseLogin; }),
         "source-secret", 1, 10000, SinkFailureKind::CredentialsRejected,
         "The Shoutcast server rejected the password.", ""},
        {"unknown stream id",
         {},
         "source-secret",
         3,
         10000,
         SinkFailureKind::CredentialsRejected,
         "The server does not know stream ID %1.",
         "stream ID 3"},
        {"busy stream", with([](auto& o) { o.behaviour = Server::Behaviour::StreamBusy; }), "source-secret",
         1, 10000, SinkFailureKind::Busy, "Another source is already streaming to this stream ID.", ""},
        {"another protocol", with([](auto& o) { o.behaviour = Server::Behaviour::OtherProtocol; }),
         "source-secret", 1, 10000, SinkFailureKind::WrongProtocol,
         "No Shoutcast 2 answer to %1 (%2). Is this a Shoutcast 2 server, on the right port? For a Shoutcast "
         "1 "
         "server, choose Shoutcast 1 as the server type.",
         "the cipher request (an answer that is not Shoutcast 2: 'HTTP/1')"},
        {"silent server", with([](auto& o) { o.behaviour = Server::Behaviour::Silent; }), "source-secret", 1,
         kShortTimeoutMs, SinkFailureKind::ConnectionLost,
         "No Shoutcast 2 answer to %1 (%2). Trying again. If this keeps happening, check that it is a "
         "Shoutcast 2 "
         "server on the right port.",
         "the cipher request (no answer in time)"},
        {"bitrate refused", with([](auto& o) { o.refusals[0x1002] = "Bit Rate Error"; }), "source-secret", 1,
         10000, SinkFailureKind::CredentialsRejected, "The server refused %1 (%2).",
         "the bitrate (Bit Rate Error)"},
        {"stream type refused", with([](auto& o) { o.refusals[0x1040] = "2.1:Unsupported"; }),
         "source-secret", 1, 10000, SinkFailureKind::WrongProtocol, "The server refused %1 (%2).",
         "the stream type (Unsupported)"},
        {"optional step refused", with([](auto& o) { o.refusals[0x1100] = "Name Error"; }), "source-secret",
         1, 10000, SinkFailureKind::None, nullptr, ""},
        {"answers after other messages", with([](auto& o) { o.unrelatedBeforeAnswer = 7; }), "source-secret",
         1, 10000, SinkFailureKind::None, nullptr, ""},
        {"too many other messages", with([](auto& o) { o.unrelatedBeforeAnswer = 8; }), "source-secret", 1,
         10000, SinkFailureKind::WrongProtocol, "Unexpected answer from the server to %1.",
         "the cipher request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        std::string error;
        ASSERT_TRUE(server.start(c.options, error)) << error;
        UltravoxSink sink;
        SinkConfig config = configFor(server);
        config.address.password = c.password;
        config.streamId = c.streamId;
        config.connectTimeoutMs = c.timeoutMs;
        const bool connected = sink.connect(config);
        EXPECT_EQ(connected, c.kind == SinkFailureKind::None);
        EXPECT_EQ(sink.failureKind(), c.kind);
        if (!c.message) {
            EXPECT_EQ(sink.state(), SinkState::Connected);
            EXPECT_TRUE(sink.failureMessage().isEmpty());
            continue;
        }
        EXPECT_EQ(sink.state(), SinkState::Failed);
        ASSERT_NE(sink.failureMessage().text, nullptr);
        EXPECT_STREQ(sink.failureMessage().text, c.message);
        EXPECT_NE(sink.failureMessage().render().find(c.renderedPart), std::string::npos)
            << sink.failureMessage().render();
        sink.disconnect();
        EXPECT_EQ(sink.state(), SinkState::Failed);
        EXPECT_EQ(sink.failureKind(), c.kind);
    }
}

TEST(UltravoxSinkLogin, SendsLoginAndSetupMessagesTheServerExpects)
{
    const struct {
        const char* name;
        std::string genre;
        bool isPublic;
        std::string messageSizeAnswer;
        size_t maxPayload;
    } cases[] = {
        {"defaults", "", false, "", 16377},
        {"public with genre, smaller messages", "Jazz\r\nBlues", true, "1000", 1000},
        {"message size too small", "", false, "3", 16377},
        {"message size too large", "", false, "20000", 16377},
        {"message size not a number", "", false, "lots", 16377},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server::Options options;
        options.messageSizeAnswer = c.messageSizeAnswer;
        Server server;
        std::string error;
        ASSERT_TRUE(server.start(options, error)) << error;
        UltravoxSink sink;
        SinkConfig config = configFor(server);
        config.genre = c.genre;
        config.isPublic = c.isPublic;
        config.streamId = 1;
        ASSERT_TRUE(sink.connect(config)) << sink.failureMessage().render();
        EXPECT_EQ(sink.maxPayload(), c.maxPayload);
        sink.disconnect();
        EXPECT_EQ(sink.state(), SinkState::Idle);
        ASSERT_TRUE(server.waitFor([](const Connections& all) { return !all.empty() && all[0].closed; }));

        const Server::Connection seen = server.connections().at(0);
        EXPECT_EQ(seen.errors, std::vector<std::string>{});
        EXPECT_EQ(seen.loginStreamId, 1);
        EXPECT_EQ(seen.loginUser, "");
        EXPECT_EQ(seen.loginPassword, "source-secret");
        std::map<uint16_t, std::string> setup{
            {0x1040, "audio/mpeg"},          {0x1002, "128:128"},     {0x1003, "256:64"},
            {0x1008, "16377:4096"},          {0x1100, "Night Shift"}, {0x1102, "https://radio.example/"},
            {0x1103, c.isPublic ? "1" : "0"}};
        if (!c.genre.empty()) setup[0x1101] = "JazzBlues";
        EXPECT_EQ(seen.setup, setup);
        std::vector<uint16_t> types;
        for (const auto& frame : seen.frames)
            types.push_back(frame.type);
        std::vector<uint16_t> expected{0x1009, 0x1001, 0x1040, 0x1002, 0x1003, 0x1008, 0x1100};
        if (!c.genre.empty()) expected.push_back(0x1101);
        expected.insert(expected.end(), {0x1102, 0x1103, 0x1004, 0x1005});
        EXPECT_EQ(types, expected);
        EXPECT_TRUE(seen.ended);
    }
}

TEST(UltravoxSinkLogin, ServerThatStartsTheStreamAtLoginGetsNoSetup)
{
    Server::Options options;
    options.standbyLogin = true;
    Server server;
    std::string error;
    ASSERT_TRUE(server.start(options, error)) << error;
    UltravoxSink sink;
    ASSERT_TRUE(sink.connect(configFor(server))) << sink.failureMessage().render();
    EXPECT_EQ(sink.send("abc", 3), 3u);
    ASSERT_TRUE(server.waitFor([](const Connections& all) { return !all.empty() && all[0].audio == "abc"; }));
    const auto seen = server.connections().at(0);
    ASSERT_EQ(seen.frames.size(), 3u);
    EXPECT_EQ(seen.frames[0].type, 0x1009);
    EXPECT_EQ(seen.frames[1].type, 0x1001);
    EXPECT_EQ(seen.frames[2].type, 0x7000);
}

// A station name far beyond one message would wrap the 16-bit length field and turn the rest of the
// name into garbage messages; it is cut to what one message holds instead.
TEST(UltravoxSinkLogin, LongSetupTextsAreCutToOneMessage)
{
    const struct {
        std::string messageSizeAnswer;
        size_t nameBytes;
    } cases[] = {{"", 16376}, {"1000", 999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nameBytes);
        Server::Options options;
        options.messageSizeAnswer = c.messageSizeAnswer;
        Server server;
        std::string error;
        ASSERT_TRUE(server.start(options, error)) << error;
        UltravoxSink sink;
        SinkConfig config = configFor(server);
        config.stationName = std::string(70000, 'N');
        config.url = std::string(66000, 'u');
        ASSERT_TRUE(sink.connect(config)) << sink.failureMessage().render();
        EXPECT_EQ(sink.send("audio", 5), 5u);
        ASSERT_TRUE(
            server.waitFor([](const Connections& all) { return !all.empty() && all[0].audio == "audio"; }));
        const auto seen = server.connections().at(0);
        EXPECT_EQ(seen.errors, std::vector<std::string>{});
        EXPECT_EQ(seen.setup.at(0x1100), std::string(c.nameBytes, 'N'));
        EXPECT_EQ(seen.setup.at(0x1102), std::string(c.nameBytes, 'u'));
        EXPECT_EQ(seen.setup.at(0x1103), "0");
    }
}

TEST(UltravoxSinkLogin, ClosedPortIsARefusedConnection)
{
    UltravoxSink sink;
    SinkConfig config;
    config.address.host = "127.0.0.1";
    config.address.port = qwtest::freeLoopbackPort();
    EXPECT_FALSE(sink.connect(config));
    EXPECT_EQ(sink.state(), SinkState::Failed);
    EXPECT_EQ(sink.failureKind(), SinkFailureKind::ConnectionRefused);
    EXPECT_FALSE(sink.failureMessage().isEmpty());
}

TEST(UltravoxSinkLogin, Icecast2PortAnswersNothingToTheCipherRequest)
{
    QW_REQUIRE_PROGRAM("icecast2");
    qwtest::IcecastServer icecast;
    std::string error;
    // The free port it picks can be taken by a parallel test before icecast2 binds it.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt)
        started = icecast.start({}, error);
    ASSERT_TRUE(started) << error;
    UltravoxSink sink;
    SinkConfig config;
    config.address.host = "127.0.0.1";
    config.address.port = icecast.port();
    config.address.password = "source-secret";
    config.connectTimeoutMs = kLaterStageTimeoutMs;
    EXPECT_FALSE(sink.connect(config));
    EXPECT_EQ(sink.failureKind(), SinkFailureKind::ConnectionLost);
    EXPECT_STREQ(
        sink.failureMessage().text,
        "No Shoutcast 2 answer to %1 (%2). Trying again. If this keeps happening, check that it is a "
        "Shoutcast 2 server on the right port.");
    EXPECT_EQ(sink.failureMessage().render(),
              "No Shoutcast 2 answer to the cipher request (no answer in time). Trying again. If this keeps "
              "happening, check that it is a Shoutcast 2 server on the right port.");
}

TEST(UltravoxSinkAudio, MessagesCarryTheEncodedBytesUnchanged)
{
    // an MPEG-1 layer III frame head and an ADTS head, each with a few payload bytes
    const std::string mp3("\xFF\xFB\x90\x64\x00\x0F\xF0\x00\x00\x69\x00\x00", 12);
    const std::string aac("\xFF\xF1\x50\x80\x02\x1F\xFC\x21\x10\x04\x60\x8C", 12);
    const struct {
        const char* contentType;
        std::string input;
        std::string messageSizeAnswer;
        std::vector<size_t> messages;  // payload bytes of each audio message
    } cases[] = {
        {"audio/mpeg", mp3, "", {12}},
        {"audio/aac", aac, "", {12}},
        {"audio/aac", aac, "7", {7, 5}},
        {"audio/mpeg", std::string(40000, 'm'), "", {16377, 16377, 7246}},
        {"audio/mpeg", std::string(2500, 'm'), "1000", {1000, 1000, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType + std::string(" ") + std::to_string(c.input.size()));
        Server::Options options;
        options.messageSizeAnswer = c.messageSizeAnswer;
        Server server;
        std::string error;
        ASSERT_TRUE(server.start(options, error)) << error;
        UltravoxSink sink;
        SinkConfig config = configFor(server);
        config.contentType = c.contentType;
        ASSERT_TRUE(sink.connect(config)) << sink.failureMessage().render();
        EXPECT_EQ(sink.send(c.input.data(), c.input.size()), c.input.size());
        EXPECT_EQ(sink.bytesSent(), c.input.size());
        const std::string input = c.input;
        ASSERT_TRUE(
            server.waitFor([&](const Connections& all) { return !all.empty() && all[0].audio == input; }));
        const auto seen = server.connections().at(0);
        EXPECT_EQ(seen.setup.at(0x1040), c.contentType);
        EXPECT_EQ(seen.audioSizes, c.messages);
        EXPECT_EQ(seen.errors, std::vector<std::string>{});
    }
}

TEST(UltravoxSinkAudio, SmallInputOnTheWireByteForByte)
{
    Server server;
    std::string error;
    ASSERT_TRUE(server.start({}, error)) << error;
    UltravoxSink sink;
    ASSERT_TRUE(sink.connect(configFor(server)));
    const std::string adts("\xFF\xF1\x50\x80\x01\x7F\xFC\xDE\x04", 9);
    ASSERT_EQ(sink.send(adts.data(), adts.size()), adts.size());
    ASSERT_TRUE(
        server.waitFor([&](const Connections& all) { return !all.empty() && !all[0].audio.empty(); }));
    const auto frames = server.connections().at(0).frames;
    const Server::Frame& last = frames.back();
    EXPECT_EQ(Server::frame(last.type, last.payload),
              std::string("\x5A\x00\x70\x00\x00\x09\xFF\xF1\x50\x80\x01\x7F\xFC\xDE\x04\x00", 16));
}

TEST(UltravoxSinkAudio, LostConnectionFailsTheSink)
{
    Server::Options options;
    options.dropAfterAudioMessages = 2;
    Server server;
    std::string error;
    ASSERT_TRUE(server.start(options, error)) << error;
    UltravoxSink sink;
    ASSERT_TRUE(sink.connect(configFor(server)));
    EXPECT_EQ(sink.send("one", 3), 3u);
    EXPECT_EQ(sink.send("two", 3), 3u);
    ASSERT_TRUE(server.waitFor([](const Connections& all) { return !all.empty() && all[0].closed; }));
    // The reset has arrived by now; the first write after it fails.
    EXPECT_EQ(sink.send("three", 5), 0u);
    EXPECT_EQ(sink.state(), SinkState::Failed);
    EXPECT_EQ(sink.failureKind(), SinkFailureKind::ConnectionLost);
    EXPECT_STREQ(sink.failureMessage().text, "Connection to the Shoutcast server was lost.");
    EXPECT_EQ(sink.bytesSent(), 6u);
    sink.disconnect();
    EXPECT_EQ(sink.state(), SinkState::Failed);

    // a failed sink connects again, with a fresh count
    ASSERT_TRUE(sink.connect(configFor(server))) << sink.failureMessage().render();
    EXPECT_EQ(sink.failureKind(), SinkFailureKind::None);
    EXPECT_EQ(sink.bytesSent(), 0u);
}

class UltravoxSinkMetadata : public ::testing::Test {
protected:
    void start(Server::Options options = {}, std::vector<uint8_t> logo = {})
    {
        std::string error;
        ASSERT_TRUE(m_server.start(options, error)) << error;
        m_config = configFor(m_server);
        m_config.stationLogo = std::move(logo);
        ASSERT_TRUE(m_sink.connect(m_config)) << m_sink.failureMessage().render();
    }
    // Sends one audio message and waits until the server has it.
    void sendAudio(const std::string& marker, size_t connection = 0)
    {
        ASSERT_EQ(m_sink.send(marker.data(), marker.size()), marker.size());
        ASSERT_TRUE(m_server.waitFor([&](const Connections& all) {
            return all.size() > connection && all[connection].audio.find(marker) != std::string::npos;
        }));
    }
    Server::Connection seen(size_t connection = 0) { return m_server.connections().at(connection); }

    Server m_server;
    SinkConfig m_config;
    UltravoxSink m_sink;
};

TEST_F(UltravoxSinkMetadata, TitleCoverAndLogoArriveWholeAheadOfTheAudio)
{
    const auto logo = image(kJpeg, 2500);
    const auto cover = image(kPng, 5000);
    Server::Options options;
    options.messageSizeAnswer = "1000";  // so that the images need several parts
    start(options, logo);
    placeTitle(m_sink, {"Tom & Jerry <live>", "Don't \"Stop\"", "Best Of", "/covers/a.png", "2001"}, cover);
    sendAudio("first");

    const auto connection = seen();
    EXPECT_EQ(connection.errors, std::vector<std::string>{});
    ASSERT_EQ(connection.items.size(), 3u);
    EXPECT_EQ(connection.items[0].type, 0x4000);  // JPEG station logo
    EXPECT_EQ(connection.items[0].id, 1);
    EXPECT_EQ(connection.items[0].parts, 3);
    EXPECT_EQ(connection.items[0].data, textOf(logo));
    EXPECT_EQ(connection.items[1].type, 0x3902);
    EXPECT_EQ(connection.items[1].id, 2);
    EXPECT_EQ(
        connection.items[1].data,
        qwtest::xmlFor("<TIT2>Don&apos;t &quot;Stop&quot;</TIT2>\n<TPE1>Tom &amp; Jerry &lt;live&gt;</TPE1>\n"
                       "<TALB>Best Of</TALB>\n"));
    EXPECT_EQ(connection.items[2].type, 0x4101);  // PNG cover
    EXPECT_EQ(connection.items[2].id, 3);
    EXPECT_EQ(connection.items[2].parts, 6);
    EXPECT_EQ(connection.items[2].data, textOf(cover));
    // every metadata message comes before the first audio message
    EXPECT_EQ(connection.frames.back().type, 0x7000);
    EXPECT_EQ(connection.audioSizes.size(), 1u);

    // nothing is sent twice
    sendAudio("second");
    EXPECT_EQ(seen().items.size(), 3u);
}

TEST_F(UltravoxSinkMetadata, CoversOfUnknownTypeAndLatestTitleOnly)
{
    start();
    placeTitle(m_sink, {"First", "", "", "", ""}, image(kJpeg, 100));
    placeTitle(m_sink, {"Second Artist", "", "", "", ""},
               bytesOf("<svg xmlns='http://www.w3.org/2000/svg'/>"));
    sendAudio("a");
    const auto items = seen().items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].type, 0x3902);
    EXPECT_EQ(items[0].data, qwtest::xmlFor("<TPE1>Second Artist</TPE1>\n"));
    EXPECT_EQ(items[1].type, 0x4100);
    EXPECT_EQ(items[1].parts, 1);
    EXPECT_EQ(items[1].data, "");
}

TEST_F(UltravoxSinkMetadata, LastTitleIsSentAgainAfterAReconnect)
{
    start();
    placeTitle(m_sink, {"Artist", "Song", "", "", ""}, image("GIF89a", 64));
    sendAudio("before");
    m_sink.disconnect();
    ASSERT_TRUE(m_sink.connect(m_config)) << m_sink.failureMessage().render();
    sendAudio("after", 1);

    const auto again = seen(1);
    ASSERT_EQ(again.items.size(), 2u);
    EXPECT_EQ(again.items[0].type, 0x3902);
    EXPECT_EQ(again.items[0].data, qwtest::xmlFor("<TIT2>Song</TIT2>\n<TPE1>Artist</TPE1>\n"));
    EXPECT_EQ(again.items[1].type, 0x4103);
    // ids go on across the reconnect
    EXPECT_EQ(again.items[0].id, 3);
    EXPECT_EQ(again.items[1].id, 4);
    size_t firstAudio = 0;
    while (again.frames[firstAudio].type != 0x7000)
        ++firstAudio;
    size_t lastMetadata = 0;
    for (size_t i = 0; i < again.frames.size(); ++i)
        if (again.frames[i].type == 0x3902 || (again.frames[i].type & 0xF000) == 0x4000) lastMetadata = i;
    EXPECT_LT(lastMetadata, firstAudio);
}

TEST_F(UltravoxSinkMetadata, ItemIdsWrapAfter32)
{
    start();
    std::vector<uint16_t> ids;
    for (int i = 0; i < 17; ++i) {
        placeTitle(m_sink, {"Artist " + std::to_string(i), "", "", "", ""});
        sendAudio("audio" + std::to_string(i));
    }
    for (const auto& item : seen().items)
        ids.push_back(item.id);
    ASSERT_EQ(ids.size(), 34u);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[31], 32);
    EXPECT_EQ(ids[32], 1);
    EXPECT_EQ(ids[33], 2);
}

// The title thread fills the slot while the sender thread streams; the newest title always wins.
TEST_F(UltravoxSinkMetadata, TitlesPlacedWhileStreaming)
{
    start();
    constexpr int kTitles = 40;
    std::thread titleThread([this] {
        for (int i = 0; i < kTitles; ++i)
            placeTitle(m_sink, {"Artist", "Song " + std::to_string(i), "", "", ""}, image(kJpeg, 300));
    });
    for (int i = 0; i < kTitles; ++i)
        ASSERT_EQ(m_sink.send("0123456789", 10), 10u);
    titleThread.join();
    sendAudio("last");

    const auto connection = seen();
    EXPECT_EQ(connection.errors, std::vector<std::string>{});
    ASSERT_GE(connection.items.size(), 2u);
    EXPECT_EQ(connection.items.size() % 2, 0u) << "every title is followed by its cover";
    const auto& title = connection.items[connection.items.size() - 2];
    EXPECT_EQ(title.data,
              qwtest::xmlFor("<TIT2>Song " + std::to_string(kTitles - 1) + "</TIT2>\n<TPE1>Artist</TPE1>\n"));
    EXPECT_EQ(connection.items.back().type, 0x4100);
    EXPECT_EQ(connection.audio.size(), kTitles * 10u + 4);
}

// An item that needs more than 32 parts cannot be sent; it is dropped, the debug log says so, and
// everything else goes on.
TEST_F(UltravoxSinkMetadata, OversizedItemIsDroppedWithALogLine)
{
    qwtest::TempDir logFolder;
    ::setenv("TMPDIR", logFolder.path().c_str(), 1);
    DebugLog::setEnabled(true);
    const std::string logPath = DebugLog::path();
    const size_t logBefore = qwtest::readFile(logPath).size();

    Server::Options options;
    options.messageSizeAnswer = "1000";
    start(options, image(kJpeg, 32 * 994 + 1));
    placeTitle(m_sink, {"Artist", "Song", "", "", ""}, image(kPng, 32 * 994));
    sendAudio("audio");
    DebugLog::setEnabled(false);

    const auto items = seen().items;
    ASSERT_EQ(items.size(), 2u);  // no logo; the title and a cover of exactly 32 parts
    EXPECT_EQ(items[0].type, 0x3902);
    EXPECT_EQ(items[1].type, 0x4101);
    EXPECT_EQ(items[1].parts, 32);
    EXPECT_EQ(m_sink.state(), SinkState::Connected);
    const std::string log = qwtest::readFile(logPath).substr(logBefore);
    EXPECT_NE(log.find("SHOUTCAST2"), std::string::npos) << log;
    EXPECT_NE(
        log.find("the station logo of 31809 bytes needs more than 32 messages of 1000 bytes and is not sent"),
        std::string::npos)
        << log;
    ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace kestrelux
