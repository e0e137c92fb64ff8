/*
 * Tests the TLS layer of NetConnection against an openssl s_server and against scripted plain
 * servers. The fixture makes a test certificate authority trusted, and each test opens a plain
 * connection and then calls startTls through handshake(). The tests check the failure kind and
 * rendered text for rejected certificates and for servers that do not speak TLS. They also check
 * the per-record limit on send, time-outs and close_notify on receive, that available() does not
 * block on TLS 1.3 session tickets, and that sending to a vanished server ends with kBroken. A
 * last test, outside the fixture, pins the phrases that tlsErrorMessage builds.
 */
#include "output/netconnection.h"

#include "tests/support/opensslserver.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/testca.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/socket.h>
#include <vector>

using kestrelux::Message;
using kestrelux::NetConnection;
using kestrelux::SinkFailureKind;
using kestrelux::TlsProblem;
using namespace std::chrono_literals;

namespace {

// Used only where a time-out is the expected outcome: the silent handshake case and the receive
// time-out check.
constexpr int64_t kShortTimeoutMs = 300;
constexpr int64_t kRoomyTimeoutMs = 60000;  // only a peer that never acts runs into it

// Each test gets a fresh TestCa, which supplies the localhost, self-signed, wrong-name and expired
// certificates the cases pick from.
class NetConnectionTlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test of this fixture starts openssl as its server, so the program is required
        // before anything else runs.
        QW_REQUIRE_PROGRAM("openssl");
        ASSERT_TRUE(m_ca.ok()) << m_ca.error();
        // Trusting the authority must come before any handshake, or even the good localhost
        // certificate would fail verification; AuthorityOfThisComputerOnly relies on a second
        // authority never being trusted.
        m_ca.trustCa();
    }

    // Plain connection to 127.0.0.1:port, then the handshake with serverName.
    bool handshake(NetConnection& connection, uint16_t port, const std::string& serverName,
                   SinkFailureKind& kind, Message& info, int64_t receiveTimeoutMs = kRoomyTimeoutMs)
    {
        Message error;
        // A connect failure is copied into info so callers read a single message whichever step
        // failed.
        if (!connection.connect("127.0.0.1", port, kRoomyTimeoutMs, kind, error)) {
            info = error;
            return false;
        }
        // The receive time-out bounds how long startTls waits for the server; the silent case
        // passes 300 ms so its handshake ends as a time-out instead of hanging.
        connection.setTimeouts(kRoomyTimeoutMs, receiveTimeoutMs);
        // On success startTls leaves kind at None and puts the negotiated version, such as "TLS
        // 1.3", into info.
        return connection.startTls(serverName, kind, info);
    }

    // Receives until the text ends with a line break (s_server -rev answers line by line).
    static std::string receiveLine(NetConnection& connection)
    {
        std::string line;
        char byte = 0;
        // It reads one byte at a time so nothing past the line break is consumed, and it stops on
        // any result other than 1 (end, time-out or broken), returning whatever partial line it
        // has.
        while (!line.ends_with("\n") && connection.receive(&byte, 1) == 1)
            line += byte;
        return line;
    }

    qwtest::TestCa m_ca;
};

// With -rev, s_server answers each line reversed. The cases show that a host name is matched
// regardless of case, that an IP address is checked against the certificate, and that -tls1_2
// makes info report TLS 1.2.
TEST_F(NetConnectionTlsTest, HandshakeChecksNameOrAddressAndNamesTheVersion)
{
    const struct {
        const char* name;
        std::vector<std::string> serverArgs;
        const char* serverName;
        const char* info;
    } cases[] = {
        {"host name, TLS 1.3", {"-rev"}, "localhost", "TLS 1.3"},
        {"IP address", {"-rev"}, "127.0.0.1", "TLS 1.3"},
        {"host name in capitals", {"-rev"}, "LocalHost", "TLS 1.3"},
        {"TLS 1.2 server", {"-rev", "-tls1_2"}, "localhost", "TLS 1.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::OpensslServer server;
        ASSERT_TRUE(server.start(m_ca.localhost(), c.serverArgs)) << server.log();
        NetConnection connection;
        SinkFailureKind kind = SinkFailureKind::Other;
        Message info;
        ASSERT_TRUE(handshake(connection, server.port(), c.serverName, kind, info)) << info.render();
        EXPECT_TRUE(connection.isTls());
        EXPECT_EQ(kind, SinkFailureKind::None);
        EXPECT_EQ(info.render(), c.info);
        // "stream\n" coming back as "maerts\n" proves that data crosses the session in both
        // directions.
        ASSERT_TRUE(kestrelux::sendAll(connection, "stream\n", 7));
        EXPECT_EQ(receiveLine(connection), "maerts\n");
    }
}

TEST_F(NetConnectionTlsTest, RejectedCertificatesSayWhy)
{
    // Each expected message is this prefix, a phrase for the problem, and the library's own detail
    // in parentheses.
    const std::string prefix = "The server's certificate is not accepted: it is ";
    const struct {
        const char* name;
        // A reference into m_ca, which outlives the cases array because it belongs to the fixture.
        const qwtest::TestCa::Certificate& certificate;
        const char* serverName;
        std::string message;
    } cases[] = {
        {"self-signed", m_ca.selfSigned(), "localhost",
         prefix + "issued by an authority that this computer does not trust (self-signed certificate)."},
        {"wrong host name", m_ca.wrongName(), "localhost",
         prefix + "made out for a different server name (hostname mismatch)."},
        {"name of another server", m_ca.localhost(), "radio.test",
         prefix + "made out for a different server name (hostname mismatch)."},
        {"wrong address", m_ca.wrongName(), "127.0.0.1",
         prefix + "made out for a different server name (IP address mismatch)."},
        {"expired", m_ca.expired(), "localhost",
         prefix + "expired or not yet valid (certificate has expired)."},
    };
    // The certificate references above are only usable if the authority was built; this check runs
    // before any of them is used.
    ASSERT_TRUE(m_ca.ok()) << m_ca.error();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::OpensslServer server;
        ASSERT_TRUE(server.start(c.certificate)) << server.log();
        NetConnection connection;
        SinkFailureKind kind = SinkFailureKind::None;
        Message info;
        EXPECT_FALSE(handshake(connection, server.port(), c.serverName, kind, info));
        // Every certificate rejection maps to WrongProtocol, not to a connection failure.
        EXPECT_EQ(kind, SinkFailureKind::WrongProtocol);
        EXPECT_EQ(info.render(), c.message);
        // a failed handshake leaves the plain socket for the caller to close
        EXPECT_TRUE(connection.isOpen());
        EXPECT_FALSE(connection.isTls());
    }
}

// otherCa issues an otherwise identical localhost certificate, but only m_ca was made trusted, so
// verification cannot find its issuer.
TEST_F(NetConnectionTlsTest, AuthorityOfThisComputerOnly)
{
    // Without the test authority in the trusted store the same certificate is refused.
    qwtest::TestCa otherCa;
    ASSERT_TRUE(otherCa.ok()) << otherCa.error();
    qwtest::OpensslServer server;
    ASSERT_TRUE(server.start(otherCa.localhost())) << server.log();
    NetConnection connection;
    SinkFailureKind kind = SinkFailureKind::None;
    Message info;
    EXPECT_FALSE(handshake(connection, server.port(), "localhost", kind, info));
    EXPECT_EQ(kind, SinkFailureKind::WrongProtocol);
    EXPECT_EQ(info.render(),
              "The server's certificate is not accepted: it is issued by an authority that this "
              "computer does not trust (unable to get local issuer certificate).");
}

// Each script first reads from the client before acting. An HTTP answer yields "wrong version
// number", an orderly close yields a hint about the port, a reset is a lost connection, and
// silence becomes a time-out under the short receive limit.
TEST_F(NetConnectionTlsTest, ServersThatDoNotSpeakTls)
{
    const struct {
        const char* name;
        qwtest::ScriptedServer::Handler script;
        SinkFailureKind kind;
        const char* message;
        int64_t receiveTimeoutMs;  // short only where the time-out is the outcome
    } cases[] = {
        {"plain HTTP answer",
         [](int fd, std::stop_token) {
             qwtest::readUntil(fd, "", 5);
             qwtest::writeAll(fd,
                              "HTTP/1.0 400 Bad Request\r\nContent-Type: text/html\r\n\r\n<html></html>\r\n");
         },
         SinkFailureKind::WrongProtocol,
         "The TLS handshake failed: the server does not speak TLS on this port (wrong version number).",
         kRoomyTimeoutMs},
        {"reads and closes",
         [](int fd, std::stop_token) {
             qwtest::readUntil(fd, "", 5);
             ::shutdown(fd, SHUT_WR);
             // After SHUT_WR the server has sent FIN but keeps reading, so the client sees an
             // orderly end rather than a reset while its handshake is still pending.
             qwtest::readUntil(fd, "");  // until the client goes
         },
         SinkFailureKind::WrongProtocol,
         "The server closed the connection during the TLS handshake. Does this server speak TLS on this "
         "port?",
         kRoomyTimeoutMs},
        {"resets",
         [](int fd, std::stop_token) {
             qwtest::readUntil(fd, "", 5);
             // Linger on with a zero time makes the close send RST instead of FIN, giving the
             // client a reset.
             const linger abort{1, 0};
             ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
         },
         SinkFailureKind::ConnectionLost, "Connection dropped during the TLS handshake.", kRoomyTimeoutMs},
        {"never answers", [](int, std::stop_token stop) { qwtest::holdUntilStopped(stop); },
         SinkFailureKind::ConnectionLost, "No answer from the server during the TLS handshake.",
         kShortTimeoutMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::ScriptedServer server;
        ASSERT_TRUE(server.start(c.script));
        NetConnection connection;
        SinkFailureKind kind = SinkFailureKind::None;
        Message info;
        EXPECT_FALSE(handshake(connection, server.port(), "localhost", kind, info, c.receiveTimeoutMs));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(info.render(), c.message);
    }
}

TEST_F(NetConnectionTlsTest, ReceiveReportsTimeOutAndCloseNotify)
{
    qwtest::OpensslServer server;
    ASSERT_TRUE(server.start(m_ca.localhost())) << server.log();
    NetConnection connection;
    SinkFailureKind kind;
    Message info;
    ASSERT_TRUE(handshake(connection, server.port(), "localhost", kind, info)) << info.render();
    char buffer[64];
    ASSERT_TRUE(connection.setTimeouts(kRoomyTimeoutMs, kShortTimeoutMs));
    // No data is pending because s_server without -rev has sent nothing, so the 300 ms limit ends
    // the receive.
    EXPECT_EQ(connection.receive(buffer, sizeof buffer), NetConnection::kTimedOut);
    // the session survives a time-out
    ASSERT_TRUE(connection.setTimeouts(kRoomyTimeoutMs, kRoomyTimeoutMs));
    ASSERT_TRUE(kestrelux::sendAll(connection, "abc\n", 4));
    EXPECT_EQ(receiveLine(connection), "cba\n");
    // "CLOSE" makes s_server end the session with close_notify
    ASSERT_TRUE(kestrelux::sendAll(connection, "CLOSE\n", 6));
    // Once the server has sent close_notify, every further receive reports the end with 0.
    EXPECT_EQ(connection.receive(buffer, sizeof buffer), 0);
    EXPECT_EQ(connection.receive(buffer, sizeof buffer), 0);
    EXPECT_EQ(connection.available(), 1);  // the next receive reports the end at once
    connection.close();
    EXPECT_FALSE(connection.isOpen());
}

// Send passes at most one TLS record per call and returns how much it took, so callers loop, as
// sendAll does.
TEST_F(NetConnectionTlsTest, SendTakesAtMostOneRecord)
{
    qwtest::OpensslServer server;
    ASSERT_TRUE(server.start(m_ca.localhost())) << server.log();
    NetConnection connection;
    SinkFailureKind kind;
    Message info;
    ASSERT_TRUE(handshake(connection, server.port(), "localhost", kind, info)) << info.render();
    std::string lines;
    // This builds 100-byte lines up to at least 40000 bytes, enough that a single send can only
    // take one full record.
    while (lines.size() < 40000)
        lines += std::string(99, 'a') + "\n";
    EXPECT_EQ(connection.send(lines.data(), lines.size()),
              static_cast<int64_t>(NetConnection::kMaxTlsRecordBytes));
    EXPECT_EQ(connection.send(lines.data(), 100), 100);
    // A zero-length send returns 0 and is not treated as an error.
    EXPECT_EQ(connection.send(lines.data(), 0), 0);
}

// TLS 1.3 servers send session tickets after the handshake: bytes on the socket that hold no
// data. available() must see that without waiting for data that is not coming.
TEST_F(NetConnectionTlsTest, AvailableDoesNotWaitOnSessionTickets)
{
    // A look that blocked would hang for minutes; the bound on each look (a quarter of it) is far
    // above what a loaded machine takes.
    constexpr int64_t kLongReceiveTimeoutMs = 120000;
    qwtest::OpensslServer server;
    ASSERT_TRUE(server.start(m_ca.localhost())) << server.log();
    NetConnection connection;
    SinkFailureKind kind;
    Message info;
    ASSERT_TRUE(handshake(connection, server.port(), "localhost", kind, info, kLongReceiveTimeoutMs))
        << info.render();
    ASSERT_EQ(info.render(), "TLS 1.3");
    // Poll for a while: the tickets arrive within it. A blocking look would hang for the whole
    // receive time-out on the first poll after they came.
    const auto start = std::chrono::steady_clock::now();
    // Polling goes on for 300 ms, long enough for the tickets to arrive within it; each call must
    // still report 0, because tickets carry no application data.
    while (std::chrono::steady_clock::now() - start < 300ms) {
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(connection.available(), 0);
        // A quarter of the 120 s receive time-out, so only a look that blocked on the socket could
        // exceed it.
        ASSERT_LT(std::chrono::steady_clock::now() - before,
                  std::chrono::milliseconds(kLongReceiveTimeoutMs / 4));
    }
    ASSERT_TRUE(kestrelux::sendAll(connection, "ping\n", 5));
    // the echo's deadline only bounds a failure; each look must still return at once
    const auto echoDeadline = std::chrono::steady_clock::now() + 60s;
    int64_t ready = 0;
    for (;;) {
        const auto before = std::chrono::steady_clock::now();
        ready = connection.available();
        ASSERT_LT(std::chrono::steady_clock::now() - before,
                  std::chrono::milliseconds(kLongReceiveTimeoutMs / 4));
        if (ready != 0) break;
        ASSERT_LT(std::chrono::steady_clock::now(), echoDeadline) << "s_server never answered";
    }
    // Five is the length of the decrypted echo "gnip\n", counted before it is read.
    EXPECT_EQ(ready, 5);
    EXPECT_EQ(receiveLine(connection), "gnip\n");
    EXPECT_EQ(connection.available(), 0);
}

TEST_F(NetConnectionTlsTest, LostServerEndsSendingWithoutKillingTheProgram)
{
    qwtest::OpensslServer server;
    ASSERT_TRUE(server.start(m_ca.localhost())) << server.log();
    NetConnection connection;
    SinkFailureKind kind;
    Message info;
    ASSERT_TRUE(handshake(connection, server.port(), "localhost", kind, info)) << info.render();
    const std::string line = std::string(999, 'x') + "\n";
    // The first send succeeds, which proves the session was up before the server goes away.
    ASSERT_EQ(connection.send(line.data(), line.size()), static_cast<int64_t>(line.size()));
    // Stopping the server leaves the client's next sends to meet a closed peer.
    server.stop();
    int64_t result = 0;
    // The condition does all the work: the loop keeps sending until a result is not positive, with
    // 10000 sends as the bound.
    for (int sends = 0; sends < 10000 && (result = connection.send(line.data(), line.size())) > 0; ++sends) {
    }
    EXPECT_EQ(result, NetConnection::kBroken);
    char buffer[16];
    // After the loss, receive may report either the end (0) or a failure code; any non-positive
    // result is accepted.
    EXPECT_LE(connection.receive(buffer, sizeof buffer), 0);
    connection.close();
}

// Each problem's phrase completes "it is …" and adds the detail in parentheses, while Other
// returns the detail on its own.
TEST(TlsErrorMessageTest, PhrasesCompleteTheCertificateSentence)
{
    const struct {
        TlsProblem problem;
        const char* phrase;
    } cases[] = {
        {TlsProblem::WrongName, "made out for a different server name (detail)"},
        {TlsProblem::UntrustedIssuer, "issued by an authority that this computer does not trust (detail)"},
        {TlsProblem::NotTls, "the server does not speak TLS on this port (detail)"},
        {TlsProblem::Expired, "expired or not yet valid (detail)"},
        {TlsProblem::NoCommonCipher,
         "the server and this computer have no encryption method in common (detail)"},
        {TlsProblem::Revoked, "revoked (detail)"},
        {TlsProblem::WrongUsage, "not meant for a server (detail)"},
        {TlsProblem::Other, "detail"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestrelux::tlsErrorMessage(c.problem, "detail").render(), c.phrase);
}

}  // namespace
