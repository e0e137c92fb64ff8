/*
 * Tests ShoutcastSink against a real icecast2 on its Shoutcast-compatible port and against
 * scripted servers that play the answers icecast2 never gives. The icecast2 test streams audio
 * that an ffmpeg listener must decode, sends a title through a second sink and checks both kinds
 * of wrong-password failure. The scripted tests check the login answers, the password line and
 * stream headers the sink writes, the message for an unreachable source port, and the answers to
 * the admin.cgi title request along with its encoding. Each scripted handler runs on the server's
 * thread, so what it captures is read under a mutex after server.stop().
 */
#include "output/httptext.h"
#include "output/shoutcastsink.h"
#include "tests/output/sinkpeer.h"
#include "tests/support/closedport.h"
#include "tests/support/icecastserver.h"
#include "tests/support/scriptedserver.h"

#include <gtest/gtest.h>

#include <mutex>

namespace kestrelux {
namespace {

using qwtest::IcecastServer;

// For answers of a peer on a loaded machine: passing tests never wait for it, failing ones end by it.
constexpr int64_t kPeerTimeoutMs = 20000;

// Both time-outs get kPeerTimeoutMs. The scripted tests show that the login goes to port + 1 while
// the title request goes to the port itself.
SinkConfig shoutcastConfig(const std::string& host, uint16_t port, const std::string& password)
{
    SinkConfig config;
    config.address.host = host;
    config.address.port = port;
    config.address.password = password;
    config.stationName = "Loopback FM";
    config.genre = "Test";
    config.bitrateKbps = 128;
    config.connectTimeoutMs = kPeerTimeoutMs;
    config.sendTimeoutMs = kPeerTimeoutMs;
    return config;
}

// icecast2's Shoutcast-compatible source port (listen port + 1) and its /admin.cgi.
TEST(ShoutcastSinkPeer, StreamsAndSendsTitlesThroughIcecastsCompatiblePort)
{
    QW_REQUIRE_PROGRAM("icecast2");
    QW_REQUIRE_PROGRAM("ffmpeg");
    QW_REQUIRE_PROGRAM("curl");
    qwtest::TempDir dir;
    IcecastServer server;
    std::string error;
    ASSERT_TRUE(server.start(IcecastServer::Options(), error)) << error;
    const std::string audio = qwtest::encodedTone(dir, "mp3");
    ASSERT_FALSE(audio.empty());
    const SinkConfig config =
        shoutcastConfig("127.0.0.1", server.shoutcastPort(), server.options().sourcePassword);
    const std::string mount = server.options().shoutcastMount;

    ShoutcastSink sink;
    ASSERT_TRUE(sink.connect(config)) << sink.failureMessage().render() << server.errorLog();
    std::string log;
    EXPECT_TRUE(qwtest::listenerDecodes(sink, audio, server, mount, "mp3", dir, log))
        << log << server.errorLog();

    // A title update needs no stream of its own, so a sink that never connected sends it and stays
    // Idle.
    ShoutcastSink titleSink;
    StreamMetadata metadata;
    metadata.artist = "Simon & Garfunkel";
    metadata.title = "The Boxer";
    Message titleError;
    EXPECT_TRUE(titleSink.updateTitle(config, metadata, titleError)) << titleError.render();
    EXPECT_EQ(titleSink.state(), SinkState::Idle);
    // The server shows the new title only some time later, so audio keeps flowing until the
    // mount's title equals songText(metadata).
    EXPECT_TRUE(qwtest::feedUntil(sink, audio, [&] {
        return server.mountTitle(mount) == songText(metadata);
    })) << server.mountTitle(mount);

    SinkConfig wrongPassword = config;
    wrongPassword.address.password = "wrong";
    EXPECT_FALSE(titleSink.updateTitle(wrongPassword, metadata, titleError));
    // rfind(prefix, 0) == 0 checks that the message starts with the prefix.
    EXPECT_EQ(titleError.render().rfind("the server answered HTTP ", 0), 0u) << titleError.render();
    EXPECT_NE(titleError.render().find("to the title update (admin.cgi on port " +
                                       std::to_string(server.shoutcastPort()) + ")"),
              std::string::npos)
        << titleError.render();
    EXPECT_TRUE(sink.isConnected()) << "a refused title leaves the stream alone";

    ShoutcastSink refused;
    // The login here uses the wrong password through the source port, while the refused title
    // above used admin.cgi.
    EXPECT_FALSE(refused.connect(wrongPassword));
    EXPECT_EQ(refused.state(), SinkState::Failed);
    // icecast2 closes without a word where a Shoutcast server says "invalid password" (the scripted
    // test below has that answer)
    EXPECT_EQ(refused.failureKind(), SinkFailureKind::NoAnswer) << refused.failureMessage().render();
    sink.disconnect();
    EXPECT_EQ(sink.state(), SinkState::Idle);
}

// What icecast2 does not do, played by a script: other answers and the stream-id password form.
TEST(ShoutcastSinkScripted, LoginAnswers)
{
    // One login scenario: the stream id in the config, the server's reply, and the failure kind
    // and message the sink should report.
    struct Case {
        const char* what;
        int streamId;
        std::string answer;  // empty: close without a word
        SinkFailureKind kind;
        std::string message;  // empty: connected
    };
    // The text is more than 80 bytes long, so the expected message also checks that only its first
    // 80 bytes are quoted.
    const std::string foreign = "HTTP/1.1 400 Bad Request, a web server and not a source port at all " +
                                std::string(40, '.');  // more than the 80 bytes quoted
    // A 1500-byte reply with no line end counts as no answer, and "OK" without headers still logs
    // in.
    const Case cases[] = {
        {"headers after OK2", 1, "OK2\r\nicy-caps:11\r\n\r\n", SinkFailureKind::None, ""},
        {"nothing after OK", 1, "OK\r\n", SinkFailureKind::None, ""},
        {"stream id", 2, "OK2\r\nicy-caps:11\r\n\r\n", SinkFailureKind::None, ""},
        {"invalid password", 1, "invalid password\r\n", SinkFailureKind::CredentialsRejected,
         "The Shoutcast server rejected the password."},
        {"foreign server", 1, foreign + "\r\n", SinkFailureKind::WrongProtocol,
         "The server did not answer like a Shoutcast server (\"" + foreign.substr(0, 80) +
             "\"). Check the port and server type."},
        {"overlong answer", 1, std::string(1500, 'O'), SinkFailureKind::NoAnswer,
         "No response from the Shoutcast server to the login."},
        {"silent close", 1, "", SinkFailureKind::NoAnswer,
         "No response from the Shoutcast server to the login."},
    };
    for (const Case& c : cases) {
        std::mutex mutex;
        std::string passwordLine;
        std::string headers;
        qwtest::ScriptedServer server;
        // After each reply that should fail, the handler keeps the connection open, so the sink's
        // verdict rests on the reply alone and not on a close. After a successful login, it reads
        // the header block the sink sends next.
        ASSERT_TRUE(server.start([&](int fd, std::stop_token stop) {
            const std::string line = qwtest::readUntil(fd, "\r\n");
            {
                const std::lock_guard lock(mutex);
                passwordLine = line;
            }
            if (c.answer.empty()) return;
            qwtest::writeAll(fd, c.answer);
            if (!c.message.empty()) return qwtest::holdUntilStopped(stop);
            const std::string block = qwtest::readUntil(fd, "\r\n\r\n");
            const std::lock_guard lock(mutex);
            headers = block;
        }));
        // The source port is the configured port + 1.
        SinkConfig config =
            shoutcastConfig("127.0.0.1", static_cast<uint16_t>(server.port() - 1), "se\r\ncret");
        config.streamId = c.streamId;
        ShoutcastSink sink;
        const bool connected = sink.connect(config);
        EXPECT_EQ(connected, c.message.empty()) << c.what;
        EXPECT_EQ(sink.failureKind(), c.kind) << c.what;
        EXPECT_EQ(sink.failureMessage().render(), c.message) << c.what;
        // Stopping the server first ensures the handler has finished writing passwordLine and
        // headers.
        server.stop();
        const std::lock_guard lock(mutex);
        // A stream id above 1 is sent as ":#<id>" after the password.
        EXPECT_EQ(passwordLine, c.streamId > 1 ? "secret:#2\r\n" : "secret\r\n") << c.what;
        if (connected) {
            EXPECT_EQ(headers, ShoutcastSink::buildStreamHeaders(config)) << c.what;
        }
    }
}

TEST(ShoutcastSinkScripted, UnreachableSourcePortNamesIt)
{
    const qwtest::ClosedPort closedPort;
    const uint16_t closed = closedPort.port();
    // Port 0 would mean no closed port was found, and closed - 1 would then wrap around.
    ASSERT_NE(closed, 0);
    ShoutcastSink sink;
    EXPECT_FALSE(sink.connect(shoutcastConfig("127.0.0.1", static_cast<uint16_t>(closed - 1), "x")));
    EXPECT_EQ(sink.failureKind(), SinkFailureKind::ConnectionRefused);
    const std::string message = sink.failureMessage().render();
    // The message must name the dialed port (configured + 1) both at its start and in its closing
    // note.
    EXPECT_EQ(message.rfind("Connecting to 127.0.0.1:" + std::to_string(closed) + " failed: ", 0), 0u)
        << message;
    const std::string tail = " (Shoutcast source port " + std::to_string(closed) + ")";
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail) << message;
}

// Each reply to the title request maps to a result: 200 means delivered, 401 gives its code, a
// reply that is not HTTP gives code 0, and a silent close gives "no answer". %1 in the expected
// text becomes the server's port.
TEST(ShoutcastSinkScripted, TitleUpdateAnswers)
{
    struct Case {
        const char* what;
        std::string answer;
        std::string error;  // empty: delivered
    };
    const Case cases[] = {
        {"accepted", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html></html>", ""},
        {"refused", "HTTP/1.0 401 Unauthorized\r\n\r\n",
         "the server answered HTTP 401 to the title update (admin.cgi on port %1)"},
        {"no http", "invalid password\r\n\r\n",
         "the server answered HTTP 0 to the title update (admin.cgi on port %1)"},
        {"silent close", "", "no answer from the server to the title update"},
    };
    for (const Case& c : cases) {
        std::mutex mutex;
        std::string request;
        qwtest::ScriptedServer server;
        ASSERT_TRUE(server.start([&](int fd, std::stop_token) {
            const std::string head = qwtest::readUntil(fd, "\r\n\r\n");
            qwtest::writeAll(fd, c.answer);
            const std::lock_guard lock(mutex);
            request = head;
        }));
        // The '&' in the password and the non-ASCII title check the query escaping, and streamId 2
        // becomes sid=2.
        SinkConfig config = shoutcastConfig("127.0.0.1", server.port(), "p&ss");
        config.streamId = 2;
        StreamMetadata metadata;
        metadata.title = "Caf\xC3\xA9 del Mar";
        ShoutcastSink sink;
        Message error;
        EXPECT_EQ(sink.updateTitle(config, metadata, error), c.error.empty()) << c.what;
        // On success the expected text is empty, so the rendered error must be empty too.
        EXPECT_EQ(error.render(), substituteArgs(c.error, {std::to_string(server.port())})) << c.what;
        EXPECT_EQ(sink.state(), SinkState::Idle) << c.what;
        server.stop();
        const std::lock_guard lock(mutex);
        EXPECT_EQ(request, ShoutcastSink::buildTitleRequest(config, metadata)) << c.what;
        // The escaped query must end with "&pass=p%26ss&song=Caf%C3%A9%20del%20Mar&sid=2
        // HTTP/1.0", where '&' becomes %26, each title byte outside ASCII is percent-encoded and
        // spaces become %20.
        EXPECT_NE(request.find("&pass=p%26ss&song=Caf%C3%A9%20del%20Mar&sid=2 HTTP/1.0"), std::string::npos)
            << request;
    }
}

}  // namespace
}  // namespace kestrelux
