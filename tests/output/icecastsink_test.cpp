/*
 * Runs IcecastSink against a real icecast2 server, both plain and over TLS, and against scripted
 * servers that misbehave. The peer tests start icecast2 with a certificate from a test authority
 * trusted for the run. They connect a source, let a listener decode its stream and push titles
 * through a second, unconnected sink. They also check how refused logins, busy mounts, bad
 * certificates and plain servers are reported. The scripted tests check the state, failure kind
 * and message after odd login answers or a server that goes mid-stream.
 */
#include "output/httptext.h"
#include "output/icecastsink.h"
#include "tests/output/sinkpeer.h"
#include "tests/support/icecastserver.h"
#include "tests/support/opensslserver.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/testca.h"

#include <gtest/gtest.h>

#include <mutex>

namespace kestrelux {
namespace {

using qwtest::IcecastServer;

// For answers of a peer on a loaded machine: passing tests never wait for it, failing ones end by it.
constexpr int64_t kPeerTimeoutMs = 20000;

// Builds a source login for the running server. It uses the user source with the server's own
// source password, and the TLS port when tls is set. The long peer timeout covers both connect and
// send.
SinkConfig sourceConfig(const IcecastServer& server, const std::string& mount, bool tls = false)
{
    SinkConfig config;
    config.address.scheme = tls ? "https" : "http";
    config.address.user = "source";
    config.address.password = server.options().sourcePassword;
    config.address.host = "127.0.0.1";
    config.address.port = tls ? server.tlsPort() : server.port();
    config.address.path = mount;
    config.stationName = "Loopback FM";
    config.genre = "Test";
    config.bitrateKbps = 128;
    config.sampleRateHz = 48000;
    config.channels = 2;
    config.connectTimeoutMs = kPeerTimeoutMs;
    config.sendTimeoutMs = kPeerTimeoutMs;
    return config;
}

// The test authority is trusted before icecast2 starts, and icecast2 serves the authority's
// localhost certificate. This lets an https source verify 127.0.0.1.
class IcecastSinkPeer : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("icecast2");
        QW_REQUIRE_PROGRAM("ffmpeg");
        QW_REQUIRE_PROGRAM("curl");
        QW_REQUIRE_PROGRAM("openssl");
        ASSERT_TRUE(m_ca.ok()) << m_ca.error();
        m_ca.trustCa();
        IcecastServer::Options options;
        options.tlsPemPath = m_ca.localhost().bothFile;
        std::string error;
        ASSERT_TRUE(m_server.start(options, error)) << error;
    }

    qwtest::TempDir m_dir;
    qwtest::TestCa m_ca;
    IcecastServer m_server;
};

// Param: over TLS.
TEST_P(IcecastSinkPeer, ListenerHearsTheStreamAndTitlesReachTheServer)
{
    const bool tls = GetParam();
    const std::string audio = qwtest::encodedTone(m_dir, "mp3");
    ASSERT_FALSE(audio.empty());
    const SinkConfig config = sourceConfig(m_server, "/live.mp3", tls);

    IcecastSink sink;
    ASSERT_TRUE(sink.connect(config)) << sink.failureMessage().render() << m_server.errorLog();
    EXPECT_EQ(sink.state(), SinkState::Connected);
    std::string log;
    EXPECT_TRUE(qwtest::listenerDecodes(sink, audio, m_server, "/live.mp3", "mp3", m_dir, log))
        << log << m_server.errorLog();
    // More than 16000 bytes shows that the listener was fed real audio through this sink.
    EXPECT_GT(sink.bytesSent(), 16000u);

    // Titles go through a separate sink that never connects; after the update it is still Idle.
    IcecastSink titleSink;
    StreamMetadata metadata;
    // A non-ASCII artist and an ampersand in the title must arrive intact: the server's mount
    // title has to equal songText of the metadata.
    metadata.artist = "Bj\xC3\xB6rk";
    metadata.title = "Army of Me & You";
    Message error;
    ASSERT_TRUE(titleSink.updateTitle(config, metadata, error)) << error.render();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(titleSink.state(), SinkState::Idle);
    // icecast takes a new title into its statistics with the next audio it reads
    EXPECT_TRUE(qwtest::feedUntil(sink, audio, [&] {
        return m_server.mountTitle("/live.mp3") == songText(metadata);
    })) << m_server.mountTitle("/live.mp3");

    // A clean disconnect leaves Idle with no failure kind, and send then takes 0 bytes.
    sink.disconnect();
    EXPECT_EQ(sink.state(), SinkState::Idle);
    EXPECT_EQ(sink.failureKind(), SinkFailureKind::None);
    EXPECT_EQ(sink.send(audio.data(), 100), 0u);
}

// Bool runs false, then true; the lambda names the two runs Plain and Tls.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, IcecastSinkPeer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

TEST_F(IcecastSinkPeer, RefusedLoginsAndTitles)
{
    const SinkConfig good = sourceConfig(m_server, "/busy.mp3");
    IcecastSink first;
    // The first source holds /busy.mp3, so the second case, using the same config, must be refused
    // as Busy.
    ASSERT_TRUE(first.connect(good)) << first.failureMessage().render();

    struct Case {
        const char* what;
        SinkConfig config;
        SinkFailureKind kind;
        std::string message;
    };
    SinkConfig wrongPassword = sourceConfig(m_server, "/other.mp3");
    wrongPassword.address.password = "wrong";
    const Case cases[] = {
        {"wrong password", wrongPassword, SinkFailureKind::CredentialsRejected,
         "The server rejected the credentials for /other.mp3."},
        {"busy mount", good, SinkFailureKind::Busy,
         "Mountpoint /busy.mp3 is already in use, or the format is not accepted."},
    };
    for (const Case& c : cases) {
        IcecastSink sink;
        EXPECT_FALSE(sink.connect(c.config)) << c.what;
        EXPECT_EQ(sink.state(), SinkState::Failed) << c.what;
        EXPECT_EQ(sink.failureKind(), c.kind) << c.what;
        EXPECT_EQ(sink.failureMessage().render(), c.message) << c.what;
        sink.disconnect();
        // Unlike a clean disconnect, which ends in Idle, a failure keeps both its state and its
        // kind after disconnect.
        EXPECT_EQ(sink.state(), SinkState::Failed) << c.what << ": a failure outlives disconnect";
        EXPECT_EQ(sink.failureKind(), c.kind) << c.what;
    }
    EXPECT_TRUE(first.isConnected()) << "the refused logins leave the first source alone";

    IcecastSink titleSink;
    Message error;
    EXPECT_FALSE(titleSink.updateTitle(wrongPassword, StreamMetadata{"A", "B", "", "", ""}, error));
    EXPECT_EQ(error.render(), "the server refused the password for title updates");
    // An empty host makes the title update fail with its own message.
    SinkConfig noHost = good;
    noHost.address.host.clear();
    EXPECT_FALSE(titleSink.updateTitle(noHost, StreamMetadata{"A", "B", "", "", ""}, error));
    EXPECT_EQ(error.render(), "no server address");
}

// icecast answers 200 also when a mount takes no titles; that must not count as delivered.
TEST_F(IcecastSinkPeer, TitleRefusedByAMountWithoutTitleSupportIsAFailure)
{
    // On an Ogg mount icecast answers a title update with HTTP 200 plus a refusal text, and the
    // sink must turn that text into the error.
    const std::string audio = qwtest::encodedTone(m_dir, "opus");
    ASSERT_FALSE(audio.empty());
    SinkConfig config = sourceConfig(m_server, "/live.opus");
    config.contentType = "audio/ogg";
    IcecastSink sink;
    ASSERT_TRUE(sink.connect(config)) << sink.failureMessage().render();
    ASSERT_TRUE(qwtest::feedUntil(sink, audio, [&] { return m_server.mountIsLive("/live.opus"); }));

    IcecastSink titleSink;
    Message error;
    EXPECT_FALSE(titleSink.updateTitle(config, StreamMetadata{"Artist", "Title", "", "", ""}, error));
    EXPECT_EQ(error.render(), "the server did not take the title: Mountpoint will not accept URL updates");
    // A refused title update leaves the streaming source connected.
    EXPECT_TRUE(sink.isConnected());
}

// icecast2 keeps a TLS source's mount "in use" for good once the source has sent close_notify, so a
// source that goes, after streaming or right after its login (as the connection test does), must leave
// the mount free for the next.
TEST_F(IcecastSinkPeer, ATlsSourceThatGoesLeavesItsMountFree)
{
    const std::string audio = qwtest::encodedTone(m_dir, "mp3");
    ASSERT_FALSE(audio.empty());
    struct Case {
        const char* what;
        const char* mount;
        bool streams;
    };
    const Case cases[] = {
        {"after streaming", "/again.mp3", true},
        {"right after the login", "/tested.mp3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SinkConfig config = sourceConfig(m_server, c.mount, true);
        {
            // The scope destroys the first sink before the second one logs in to the same mount.
            IcecastSink first;
            ASSERT_TRUE(first.connect(config)) << first.failureMessage().render() << m_server.errorLog();
            if (c.streams) {
                ASSERT_TRUE(qwtest::feedUntil(first, audio, [&] { return m_server.mountIsLive(c.mount); }));
            }
            first.disconnect();
        }
        // Waits up to the peer timeout for icecast to drop the mount before the second login is
        // tried.
        EXPECT_TRUE(qwtest::waitUntil([&] { return !m_server.mountIsLive(c.mount); },
                                      std::chrono::milliseconds(kPeerTimeoutMs)))
            << "the mount stayed in use";
        IcecastSink second;
        ASSERT_TRUE(second.connect(config)) << second.failureMessage().render();
        EXPECT_TRUE(qwtest::feedUntil(second, audio, [&] { return m_server.mountIsLive(c.mount); }));
    }
}

TEST_F(IcecastSinkPeer, TlsFailuresNameTheirCause)
{
    struct Case {
        const char* what;
        const qwtest::TestCa::Certificate* certificate;  // nullptr: a plain HTTP server
        const char* phrase;
    };
    const Case cases[] = {
        {"self-signed", &m_ca.selfSigned(),
         "The server's certificate is not accepted: it is issued by an authority "
         "that this computer does not trust"},
        {"other name", &m_ca.wrongName(),
         "The server's certificate is not accepted: it is made out for a different "
         "server name"},
        {"expired", &m_ca.expired(),
         "The server's certificate is not accepted: it is expired or not yet valid"},
        {"plain server", nullptr, "The TLS handshake failed: the server does not speak TLS on this port"},
    };
    for (const Case& c : cases) {
        // Both servers are built in every round but only one is started. The config keeps the
        // icecast host and takes the port of the started one.
        qwtest::OpensslServer tlsServer;
        qwtest::ScriptedServer plainServer;
        SinkConfig config = sourceConfig(m_server, "/live.mp3", true);
        if (c.certificate) {
            ASSERT_TRUE(tlsServer.start(*c.certificate)) << tlsServer.log();
            config.address.port = tlsServer.port();
        } else {
            ASSERT_TRUE(plainServer.start([](int fd, std::stop_token) {
                qwtest::readUntil(fd, "\n", 1);  // a ClientHello is no request line
                qwtest::writeAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            }));
            config.address.port = plainServer.port();
        }
        IcecastSink sink;
        EXPECT_FALSE(sink.connect(config)) << c.what;
        EXPECT_EQ(sink.state(), SinkState::Failed) << c.what;
        // Every certificate problem and the plain server share the WrongProtocol kind. Only the
        // message tells the cause apart, and it is checked as a substring.
        EXPECT_EQ(sink.failureKind(), SinkFailureKind::WrongProtocol) << c.what;
        EXPECT_NE(sink.failureMessage().render().find(c.phrase), std::string::npos)
            << c.what << ": " << sink.failureMessage().render();

        // The title update with the same https config fails as well. Its error wraps the very
        // message that the failed connect rendered.
        IcecastSink titleSink;
        Message error;
        EXPECT_FALSE(titleSink.updateTitle(config, StreamMetadata{"A", "B", "", "", ""}, error)) << c.what;
        EXPECT_EQ(error.render(),
                  "no encrypted connection for the title update (" + sink.failureMessage().render() + ")")
            << c.what;
    }
}

// Servers that are no icecast, or that misbehave, played by a script.
TEST(IcecastSinkScripted, JudgesTheLoginAnswer)
{
    struct Case {
        const char* what;
        std::string answer;  // empty: close without a word
        SinkFailureKind kind;
        std::string message;  // empty: connected
    };
    // 100 Continue, HTTP/1.0 and a head ended by bare line feeds all connect. An ICY answer or a
    // 500 is WrongProtocol. A silent close and a 20000-byte head that never ends are both
    // NoAnswer.
    const Case cases[] = {
        {"interim status", "HTTP/1.1 100 Continue\r\n\r\n", SinkFailureKind::None, ""},
        {"older server", "HTTP/1.0 200 OK\r\n\r\n", SinkFailureKind::None, ""},
        {"bare line feeds", "HTTP/1.0 200 OK\nServer: x\n\n", SinkFailureKind::None, ""},
        {"shoutcast answer", "ICY 200 OK\r\n\r\n", SinkFailureKind::WrongProtocol,
         "The server did not respond with HTTP. Is this an Icecast server?"},
        {"server error", "HTTP/1.1 500 Internal Server Error\r\n\r\n", SinkFailureKind::WrongProtocol,
         "The server responded with HTTP 500."},
        {"silent close", "", SinkFailureKind::NoAnswer, "No response from the server to the login request."},
        {"endless head", "HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'x'), SinkFailureKind::NoAnswer,
         "No response from the server to the login request."},
    };
    // Each case gets a fresh server. The mutex guards request, which the server thread writes and
    // the test reads.
    for (const Case& c : cases) {
        std::mutex mutex;
        std::string request;
        qwtest::ScriptedServer server;
        ASSERT_TRUE(server.start([&](int fd, std::stop_token stop) {
            const std::string head = qwtest::readUntil(fd, "\r\n\r\n");
            {
                const std::lock_guard lock(mutex);
                request = head;
            }
            if (c.answer.empty()) return;
            qwtest::writeAll(fd, c.answer);
            // Holds the connection open after the answer until stop, so that a connected sink can
            // still send.
            qwtest::holdUntilStopped(stop);
        }));
        SinkConfig config;
        config.address.host = "127.0.0.1";
        config.address.port = server.port();
        config.address.path = "/live";
        config.connectTimeoutMs = kPeerTimeoutMs;
        IcecastSink sink;
        const bool connected = sink.connect(config);
        EXPECT_EQ(connected, c.message.empty()) << c.what;
        EXPECT_EQ(sink.failureKind(), c.kind) << c.what;
        EXPECT_EQ(sink.failureMessage().render(), c.message) << c.what;
        if (connected) {
            // After a good login send takes all three bytes, and bytesSent counts exactly them.
            EXPECT_EQ(sink.send("abc", 3), 3u) << c.what;
            EXPECT_EQ(sink.bytesSent(), 3u) << c.what;
        }
        server.stop();
        const std::lock_guard lock(mutex);
        // Read after stop, so the server thread has finished. The login the server saw must be
        // byte for byte what buildSourceRequest gives for this config.
        EXPECT_EQ(request, IcecastSink::buildSourceRequest(config)) << c.what;
    }
}

TEST(IcecastSinkScripted, ServerGoneMidStreamIsALostConnection)
{
    qwtest::ScriptedServer server;
    // The server answers the login, reads until the first piece has arrived, then returns, closing
    // the connection.
    ASSERT_TRUE(server.start([](int fd, std::stop_token) {
        qwtest::readUntil(fd, "\r\n\r\n");
        qwtest::writeAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        qwtest::readUntil(fd, "end-of-first-piece");
    }));
    SinkConfig config;
    config.address.host = "127.0.0.1";
    config.address.port = server.port();
    IcecastSink sink;
    ASSERT_TRUE(sink.connect(config)) << sink.failureMessage().render();
    const std::string piece = "end-of-first-piece";
    EXPECT_EQ(sink.send(piece.data(), piece.size()), piece.size());
    // The server closes; the first sends may still land in the kernel's buffer.
    const std::string more(4096, 'a');
    // Up to 1000 sends of 4096 bytes; the loop ends as soon as isConnected turns false.
    for (int i = 0; i < 1000 && sink.isConnected(); ++i)
        sink.send(more.data(), more.size());
    EXPECT_EQ(sink.state(), SinkState::Failed);
    EXPECT_EQ(sink.failureKind(), SinkFailureKind::ConnectionLost);
    EXPECT_EQ(sink.failureMessage().render(), "Connection to the server was lost.");
    // Once failed, send takes nothing.
    EXPECT_EQ(sink.send(more.data(), more.size()), 0u);
}

}  // namespace
}  // namespace kestrelux
