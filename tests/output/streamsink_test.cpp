#include "output/icecastsink.h"
#include "output/istreamsink.h"
#include "output/rtmpsink.h"
#include "output/shoutcastsink.h"
#include "output/videoframe.h"
#include "tests/support/closedport.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

SinkConfig icecastConfig()
{
    SinkConfig config;
    config.address.scheme = "http";
    config.address.user = "source";
    config.address.password = "hackme";
    config.address.host = "radio.example";
    config.address.port = 8000;
    config.address.path = "/live.mp3";
    config.bitrateKbps = 128;
    config.sampleRateHz = 44100;
    config.channels = 2;
    return config;
}

TEST(StreamSinkFactory, MakesIdleSinksForKnownCodesOnly)
{
    const struct {
        int code;
        const char* typeName;  // nullptr: no sink
    } cases[] = {
        {kServerIcecast2, "Icecast 2"}, {kServerShoutcast1, "Shoutcast"}, {4, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        const std::unique_ptr<IStreamSink> sink = createStreamSink(c.code);
        if (!c.typeName) {
            EXPECT_EQ(sink, nullptr) << c.code;
            continue;
        }
        ASSERT_NE(sink, nullptr) << c.code;
        EXPECT_STREQ(sink->typeName(), c.typeName);
        EXPECT_EQ(sink->state(), SinkState::Idle);
        EXPECT_EQ(sink->failureKind(), SinkFailureKind::None);
        EXPECT_TRUE(sink->failureMessage().isEmpty());
        EXPECT_EQ(sink->bytesSent(), 0u);
        EXPECT_TRUE(sink->supportsTitles());
        EXPECT_EQ(sink->inbandMetadata(), nullptr);
        EXPECT_EQ(sink->videoFrame(), nullptr);
        EXPECT_EQ(sink->pollInterval().count(), 0);
        EXPECT_EQ(sink->send("x", 1), 0u) << "an idle sink takes no audio";
    }
}

TEST(IcecastSink, SourceRequest)
{
    const SinkConfig full = [] {
        SinkConfig c = icecastConfig();
        c.stationName = "Night\r\nShift";
        c.description = "Live";
        c.genre = "Jazz";
        c.url = "https://radio.example/";
        c.isPublic = true;
        return c;
    }();
    EXPECT_EQ(IcecastSink::buildSourceRequest(full),
              "PUT /live.mp3 HTTP/1.1\r\n"
              "Host: radio.example:8000\r\n"
              "Authorization: Basic c291cmNlOmhhY2ttZQ==\r\n"
              "User-Agent: Quillonwave/0.1.0\r\n"
              "Content-Type: audio/mpeg\r\n"
              "Ice-Public: 1\r\n"
              "Ice-Name: NightShift\r\n"
              "Ice-Description: Live\r\n"
              "Ice-Genre: Jazz\r\n"
              "Ice-URL: https://radio.example/\r\n"
              "Ice-Audio-Info: bitrate=128;samplerate=44100;channels=2\r\n"
              "Expect: 100-continue\r\n"
              "\r\n");

    // Lines that differ from the default request with small changes of the configuration.
    const struct {
        const char* what;
        void (*change)(SinkConfig&);
        const char* present;
        const char* absent;
    } cases[] = {
        {"user without password", [](SinkConfig& c) { c.address.password.clear(); },
         "Authorization: Basic c291cmNlOg==\r\n", nullptr},
        {"no credentials at all", [](SinkConfig& c) { c.address.user.clear(), c.address.password.clear(); },
         "Authorization: Basic Og==\r\n", nullptr},
        {"no sample rate", [](SinkConfig& c) { c.sampleRateHz = 0; },
         "Ice-Audio-Info: bitrate=128;channels=2\r\n", "samplerate"},
        {"no audio info", [](SinkConfig& c) { c.bitrateKbps = 0, c.sampleRateHz = 0, c.channels = 0; },
         nullptr, "Ice-Audio-Info"},
        {"empty texts", [](SinkConfig&) {}, "Ice-Public: 0\r\n", "Ice-Genre"},
        {"default port", [](SinkConfig& c) { c.address.port = 80; }, "Host: radio.example\r\n", nullptr},
        {"tls default port", [](SinkConfig& c) { c.address.scheme = "https", c.address.port = 443; },
         "Host: radio.example\r\n", nullptr},
        {"content type", [](SinkConfig& c) { c.contentType = "audio/ogg\r\nX: y"; },
         "Content-Type: audio/oggX: y\r\n", nullptr},
        {"mount with line break", [](SinkConfig& c) { c.address.path = "/a\r\nb"; }, "PUT /ab HTTP/1.1\r\n",
         nullptr},
    };
    for (const auto& c : cases) {
        SinkConfig config = icecastConfig();
        c.change(config);
        const std::string request = IcecastSink::buildSourceRequest(config);
        if (c.present) {
            EXPECT_NE(request.find(c.present), std::string::npos) << c.what << "\n" << request;
        }
        if (c.absent) {
            EXPECT_EQ(request.find(c.absent), std::string::npos) << c.what << "\n" << request;
        }
        EXPECT_EQ(request.find("\r\n\r\n"), request.size() - 4) << c.what;
    }
}

TEST(IcecastSink, TitleRequestEncodesMountAndSong)
{
    StreamMetadata metadata;
    metadata.artist = "AC/DC";
    metadata.title = "T.N.T. & more";
    EXPECT_EQ(
        IcecastSink::buildTitleRequest(icecastConfig(), metadata),
        "GET "
        "/admin/metadata?mode=updinfo&mount=%2Flive.mp3&song=AC%2FDC%20-%20T.N.T.%20%26%20more&charset=UTF-8 "
        "HTTP/1.1\r\n"
        "Host: radio.example:8000\r\n"
        "Authorization: Basic c291cmNlOmhhY2ttZQ==\r\n"
        "User-Agent: Quillonwave/0.1.0\r\n"
        "Connection: close\r\n"
        "\r\n");
}

TEST(IcecastSink, TitleRefusalInsideASuccessfulAnswer)
{
    const struct {
        std::string body;
        std::string refusal;  // empty: the title was taken
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<iceresponse><message>Metadata update "
         "successful</message><return>1</return>"
         "</iceresponse>\n",
         ""},
        {"<?xml version=\"1.0\"?>\n<iceresponse><message>Mountpoint will not accept URL updates</message>"
         "<return>1</return></iceresponse>\n",
         "Mountpoint will not accept URL updates"},
        {"<iceresponse><message>No such action</message><return>0</return></iceresponse>", "No such action"},
        {"<iceresponse><message>Bad &amp; worse</message><return>0</return></iceresponse>", "Bad & worse"},
        {"<iceresponse><return>0</return></iceresponse>", "iceresponse without a message"},
        {"<html><body>Mountpoint will not accept URL updates</body></html>", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IcecastSink::titleRefusal(c.body), c.refusal) << c.body;
}

SinkConfig shoutcastConfig()
{
    SinkConfig config;
    config.address.host = "radio.example";
    config.address.port = 8000;
    config.address.password = "pa ss&word";
    config.contentType = "audio/mpeg";
    config.stationName = "Night Shift";
    config.genre = "Jazz";
    config.url = "https://radio.example/";
    config.bitrateKbps = 128;
    return config;
}

TEST(ShoutcastSink, LoginLinesAndHeaderBlock)
{
    SinkConfig config = shoutcastConfig();
    EXPECT_EQ(ShoutcastSink::passwordLine(config), "pa ss&word\r\n");
    config.streamId = 2;
    EXPECT_EQ(ShoutcastSink::passwordLine(config), "pa ss&word:#2\r\n");
    config.address.password = "a\r\nb";
    config.streamId = 0;
    EXPECT_EQ(ShoutcastSink::passwordLine(config), "ab\r\n");

    config = shoutcastConfig();
    config.isPublic = true;
    EXPECT_EQ(ShoutcastSink::buildStreamHeaders(config), "content-type:audio/mpeg\r\n"
                                                         "icy-name:Night Shift\r\n"
                                                         "icy-genre:Jazz\r\n"
                                                         "icy-url:https://radio.example/\r\n"
                                                         "icy-pub:1\r\n"
                                                         "icy-br:128\r\n"
                                                         "\r\n");
    SinkConfig bare;
    bare.contentType = "\r\n";
    EXPECT_EQ(ShoutcastSink::buildStreamHeaders(bare), "icy-pub:0\r\n\r\n");
}

TEST(ShoutcastSink, TitleRequest)
{
    StreamMetadata metadata;
    metadata.artist = "Mot\xC3\xB6rhead";
    metadata.title = "Ace & Spades";
    SinkConfig config = shoutcastConfig();
    const std::string tail = " HTTP/1.0\r\n"
                             "Host: radio.example:8000\r\n"
                             "User-Agent: Mozilla/5.0 (compatible; Quillonwave)\r\n"
                             "Connection: close\r\n"
                             "\r\n";
    const std::string query =
        "GET /admin.cgi?mode=updinfo&pass=pa%20ss%26word&song=Mot%C3%B6rhead%20-%20Ace%20%26%20Spades";
    EXPECT_EQ(ShoutcastSink::buildTitleRequest(config, metadata), query + tail);
    config.streamId = 2;
    EXPECT_EQ(ShoutcastSink::buildTitleRequest(config, metadata), query + "&sid=2" + tail);
}

TEST(ShoutcastSink, JudgesTheLoginAnswer)
{
    const std::string longLine = "HTTP/1.1 404 Not Found " + std::string(100, 'x');
    const struct {
        std::string line;
        SinkFailureKind kind;
        std::string rendered;  // of the message; empty for an accepted login
    } cases[] = {
        {"OK2", SinkFailureKind::None, ""},
        {"OK", SinkFailureKind::None, ""},
        {"OK fine", SinkFailureKind::None, ""},
        {"O", SinkFailureKind::WrongProtocol,
         "The server did not answer like a Shoutcast server (\"O\"). Check the port and server type."},
        {"ok2", SinkFailureKind::WrongProtocol,
         "The server did not answer like a Shoutcast server (\"ok2\"). Check the port and server type."},
        {"Invalid Password", SinkFailureKind::CredentialsRejected,
         "The Shoutcast server rejected the password."},
        {"INVALID PASSWORD", SinkFailureKind::CredentialsRejected,
         "The Shoutcast server rejected the password."},
        {longLine, SinkFailureKind::WrongProtocol,
         "The server did not answer like a Shoutcast server (\"" + longLine.substr(0, 80) +
             "\"). Check the port and server type."},
        {"", SinkFailureKind::WrongProtocol,
         "The server did not answer like a Shoutcast server (\"\"). Check the port and server type."},
    };
    for (const auto& c : cases) {
        Message message;
        EXPECT_EQ(ShoutcastSink::judgeLoginAnswer(c.line, message), c.kind) << c.line;
        EXPECT_EQ(message.render(), c.rendered) << c.line;
    }
}

TEST(ShoutcastSink, Port65535FailsWithoutConnecting)
{
    ShoutcastSink sink;
    SinkConfig config = shoutcastConfig();
    config.address.host = "127.0.0.1";
    config.address.port = 65535;
    EXPECT_FALSE(sink.connect(config));
    EXPECT_EQ(sink.state(), SinkState::Failed);
    EXPECT_EQ(sink.failureKind(), SinkFailureKind::WrongProtocol);
    EXPECT_EQ(sink.failureMessage().render(), "Port 65535 has no source port above it.");
    sink.disconnect();
    EXPECT_EQ(sink.state(), SinkState::Failed);
    EXPECT_EQ(sink.failureKind(), SinkFailureKind::WrongProtocol);
}

TEST(RtmpSinkText, TargetNamesTheServiceAndEncryption)
{
    struct Case {
        const char* scheme;
        const char* host;
        const char* text;
    };
    const Case cases[] = {
        {"rtmp", "live.twitch.tv", "Twitch (live.twitch.tv)"},
        {"rtmps", "a.rtmp.youtube.com", "YouTube Live (a.rtmp.youtube.com, encrypted)"},
        {"https", "example.org", "RTMP server (example.org, encrypted)"},
        {"rtmp", "", "RTMP server ()"},
    };
    for (const Case& c : cases) {
        SinkConfig config;
        config.address.scheme = c.scheme;
        config.address.host = c.host;
        EXPECT_EQ(describeRtmpTarget(config).render(), c.text);
    }
}

TEST(StreamSinkText, ConnectingLineNamesWhereTheLoginGoes)
{
    struct Case {
        int serverType;
        const char* url;
        const char* text;
    };
    const Case cases[] = {
        {kServerIcecast2, "http://radio.example:8000/live.mp3", "Connecting to radio.example:8000/live.mp3"},
        {kServerIcecast2, "https://[::1]:8443/live", "Connecting to [::1]:8443/live"},
        // the login goes to the port above the server's
        {kServerShoutcast1, "http://radio.example:8000/",
         "Connecting to radio.example:8001 (Shoutcast source port)"},
        {kServerShoutcast2, "http://radio.example:8000/", "Connecting to radio.example:8000 (Shoutcast 2)"},
        {kServerRtmp, "rtmp://live.twitch.tv/app", "Connecting to Twitch (live.twitch.tv)"},
        {kServerRtmp, "rtmps://example.org/live", "Connecting to RTMP server (example.org, encrypted)"},
    };
    for (const Case& c : cases) {
        SinkConfig config;
        Message error;
        ASSERT_TRUE(parseServerAddress(c.url, config.address, error)) << c.url;
        const std::unique_ptr<IStreamSink> sink = createStreamSink(c.serverType);
        ASSERT_NE(sink, nullptr) << c.serverType;
        EXPECT_EQ(sink->connectingMessage(config).render(), c.text) << c.url;
    }
}

// Both HTTP-style sinks share the title exchange but word a lost connection their own way.
TEST(StreamSinkText, TitleUpdateWithoutConnectionNamesTheSinksTarget)
{
    const qwtest::ClosedPort closedPort;
    ASSERT_NE(closedPort.port(), 0);
    const std::string port = std::to_string(closedPort.port());
    const std::string refused = "Connecting to 127.0.0.1:" + port + " failed: ";
    struct Case {
        int serverType;
        std::string errorStart;
    };
    const Case cases[] = {
        {kServerIcecast2, "no connection for the title update (" + refused},
        {kServerShoutcast1, "no connection to port " + port + " for the title update (" + refused},
    };
    for (const Case& c : cases) {
        SinkConfig config = icecastConfig();
        config.address.host = "127.0.0.1";
        config.address.port = closedPort.port();
        const std::unique_ptr<IStreamSink> sink = createStreamSink(c.serverType);
        ASSERT_NE(sink, nullptr);
        Message error;
        EXPECT_FALSE(sink->updateTitle(config, StreamMetadata{"Artist", "Song", "", "", ""}, error));
        EXPECT_EQ(error.render().rfind(c.errorStart, 0), 0u) << error.render();
        EXPECT_FALSE(sink->titleUpdatesRefused());
        EXPECT_EQ(sink->state(), SinkState::Idle);
    }
}

TEST(VideoFrame, DropsAFullQueueAndWaitsForAKeyframe)
{
    const auto frame = [](bool keyframe, int64_t timestamp) {
        EncodedVideoFrame f;
        f.keyframe = keyframe;
        f.timestamp = timestamp;
        return f;
    };
    VideoFrame mailbox;
    mailbox.push(frame(false, 1));  // nothing to decode it from yet
    EXPECT_TRUE(mailbox.frames.empty());
    mailbox.push(frame(true, 2));
    mailbox.push(frame(false, 3));
    ASSERT_EQ(mailbox.frames.size(), 2u);
    EXPECT_FALSE(mailbox.waitForKeyframe);

    for (int64_t t = 4; mailbox.frames.size() < 150; ++t)
        mailbox.push(frame(false, t));
    mailbox.push(frame(false, 1000));  // a stuck consumer: the queue starts over at a keyframe
    EXPECT_TRUE(mailbox.frames.empty());
    EXPECT_TRUE(mailbox.waitForKeyframe);
    mailbox.push(frame(true, 1001));
    ASSERT_EQ(mailbox.frames.size(), 1u);
    EXPECT_EQ(mailbox.frames.front().timestamp, 1001);
}

}  // namespace
}  // namespace kestrelux
