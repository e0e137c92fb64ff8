#include "output/netconnection.h"

#include "tests/support/closedport.h"
#include "tests/support/scriptedserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <vector>

using kestrelux::Message;
using kestrelux::NetConnection;
using kestrelux::NetEndpoint;
using kestrelux::SinkFailureKind;
using namespace std::chrono_literals;

namespace {

constexpr int64_t kShortTimeoutMs = 300;
constexpr int64_t kRoomyTimeoutMs = 60000;  // only a peer that never acts runs into it

// A resolver that answers from a table, so that no name is ever looked up.
kestrelux::NameResolver tableResolver(std::vector<NetEndpoint> endpoints, std::string failure = {})
{
    return [=](const std::string&, uint16_t, std::vector<NetEndpoint>& out, std::string& errorText) {
        if (!failure.empty()) {
            errorText = failure;
            return false;
        }
        out = endpoints;
        return true;
    };
}

// Listens but never accepts, with its backlog filled by connections of its own, so that a
// further SYN is dropped: a server that does not answer.
class SilentServer {
public:
    SilentServer()
    {
        m_server.start(nullptr, 0);
        // With backlog 0 the queue takes one connection; keep filling until one stalls.
        for (int i = 0; i < 8; ++i) {
            auto filler = std::make_unique<NetConnection>();
            SinkFailureKind kind;
            Message error;
            const bool connected =
                filler->connect("127.0.0.1", m_server.port(), kShortTimeoutMs, kind, error);
            m_fillers.push_back(std::move(filler));
            if (!connected) break;
        }
    }
    uint16_t port() const { return m_server.port(); }

private:
    qwtest::ScriptedServer m_server;
    std::vector<std::unique_ptr<NetConnection>> m_fillers;
};

TEST(NetConnectionTest, ConnectFailuresHaveTheirKindAndText)
{
    const qwtest::ClosedPort closed;
    const uint16_t closedPort = closed.port();
    ASSERT_NE(closedPort, 0);
    SilentServer silent;
    const std::string refusedText = "Connecting to 127.0.0.1:" + std::to_string(closedPort) +
                                    " failed: " + kestrelux::socketErrorText(ECONNREFUSED);
    const std::string silentText = "Connecting to 127.0.0.1:" + std::to_string(silent.port()) +
                                   " failed: " + kestrelux::socketErrorText(ETIMEDOUT);
    const struct {
        const char* name;
        uint16_t port;
        SinkFailureKind kind;
        std::string message;
    } cases[] = {
        {"refused", closedPort, SinkFailureKind::ConnectionRefused, refusedText},
        {"no answer", silent.port(), SinkFailureKind::NoAnswer, silentText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetConnection connection;
        SinkFailureKind kind = SinkFailureKind::Other;
        Message error;
        EXPECT_FALSE(connection.connect("127.0.0.1", c.port, kShortTimeoutMs, kind, error));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(error.render(), c.message);
        EXPECT_FALSE(connection.isOpen());
    }
}

TEST(NetConnectionTest, AddressesAreTriedInOrderAndTheLastErrorDecides)
{
    qwtest::ScriptedServer open;
    ASSERT_TRUE(open.start([](int fd, std::stop_token) { qwtest::writeAll(fd, "hello"); }));
    SilentServer silent;
    const qwtest::ClosedPort closedPort;
    const uint16_t closed = closedPort.port();
    ASSERT_NE(closed, 0);
    const struct {
        const char* name;
        std::vector<NetEndpoint> endpoints;
        bool connects;
        SinkFailureKind kind;
    } cases[] = {
        {"second answers", {{"127.0.0.1", closed}, {"127.0.0.1", open.port()}}, true, SinkFailureKind::None},
        {"first answers", {{"127.0.0.1", open.port()}, {"127.0.0.1", closed}}, true, SinkFailureKind::None},
        {"refused last",
         {{"127.0.0.1", silent.port()}, {"127.0.0.1", closed}},
         false,
         SinkFailureKind::ConnectionRefused},
        {"silent last",
         {{"127.0.0.1", closed}, {"127.0.0.1", silent.port()}},
         false,
         SinkFailureKind::NoAnswer},
        {"not an address", {{"not-numeric", open.port()}}, false, SinkFailureKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetConnection connection(tableResolver(c.endpoints));
        SinkFailureKind kind = SinkFailureKind::Other;
        Message error;
        EXPECT_EQ(connection.connect("radio.test", 8000, kShortTimeoutMs, kind, error), c.connects);
        EXPECT_EQ(kind, c.kind);
        if (c.connects) {
            EXPECT_TRUE(error.isEmpty());
            char buffer[5];
            EXPECT_EQ(connection.receive(buffer, sizeof buffer), 5);
        } else {
            EXPECT_EQ(error.render().rfind("Connecting to radio.test:8000 failed: ", 0), 0u)
                << error.render();
        }
    }
}

TEST(NetConnectionTest, UnresolvedHostIsHostNotFound)
{
    const struct {
        const char* name;
        kestrelux::NameResolver resolver;
        std::string message;
    } cases[] = {
        {"resolver fails", tableResolver({}, "Name or service not known"),
         "Cannot resolve nowhere.test: Name or service not known"},
        {"no addresses", tableResolver({}), "Cannot resolve nowhere.test: Name or service not known"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetConnection connection(c.resolver);
        SinkFailureKind kind = SinkFailureKind::None;
        Message error;
        EXPECT_FALSE(connection.connect("nowhere.test", 8000, kShortTimeoutMs, kind, error));
        EXPECT_EQ(kind, SinkFailureKind::HostNotFound);
        EXPECT_EQ(error.render(), c.message);
    }
}

TEST(NetConnectionTest, SystemResolverFindsNamesOfTheHostsFile)
{
    qwtest::ScriptedServer server;
    ASSERT_TRUE(server.start([](int fd, std::stop_token) { qwtest::writeAll(fd, "x"); }));
    for (const char* host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        NetConnection connection;
        SinkFailureKind kind = SinkFailureKind::Other;
        Message error;
        ASSERT_TRUE(connection.connect(host, server.port(), kRoomyTimeoutMs, kind, error)) << error.render();
        char byte = 0;
        EXPECT_EQ(connection.receive(&byte, 1), 1);
    }
}

TEST(NetConnectionTest, ReceiveReportsTimeOutCloseAndMissingSocket)
{
    qwtest::ScriptedServer server;
    ASSERT_TRUE(server.start([](int fd, std::stop_token) {
        qwtest::writeAll(fd, "abc");
        qwtest::readUntil(fd, "close\n");  // then the handler returns and the server closes
    }));
    NetConnection connection;
    SinkFailureKind kind;
    Message error;
    ASSERT_TRUE(connection.connect("127.0.0.1", server.port(), kRoomyTimeoutMs, kind, error));
    // The server's greeting may come late on a loaded machine; only the wait after it is short.
    ASSERT_TRUE(connection.setTimeouts(kRoomyTimeoutMs, kRoomyTimeoutMs));
    char buffer[16];
    EXPECT_EQ(connection.receive(buffer, sizeof buffer), 3);
    ASSERT_TRUE(connection.setTimeouts(kRoomyTimeoutMs, kShortTimeoutMs));
    EXPECT_EQ(connection.receive(buffer, sizeof buffer), NetConnection::kTimedOut);
    ASSERT_TRUE(connection.setTimeouts(kRoomyTimeoutMs, kRoomyTimeoutMs));
    ASSERT_TRUE(kestrelux::sendAll(connection, "close\n", 6));
    EXPECT_EQ(connection.receive(buffer, sizeof buffer), 0);
    EXPECT_EQ(connection.receive(buffer, sizeof buffer), 0);
    connection.close();
    connection.close();
    EXPECT_EQ(connection.receive(buffer, sizeof buffer), NetConnection::kBroken);
    EXPECT_EQ(connection.send("x", 1), NetConnection::kBroken);
    EXPECT_EQ(connection.available(), 0);
    EXPECT_FALSE(connection.setTimeouts(1000, 1000));
    EXPECT_FALSE(connection.setNoDelay(true));
    EXPECT_FALSE(connection.limitSendBuffer(128));
    SinkFailureKind tlsKind = SinkFailureKind::None;
    Message info;
    EXPECT_FALSE(connection.startTls("localhost", tlsKind, info));
    EXPECT_EQ(tlsKind, SinkFailureKind::ConnectionLost);
    EXPECT_EQ(info.render(), "Not connected.");
}

// A login's thread that a loaded machine ran late past its deadline still takes what the kernel
// already has: a connect to this host's listening port (done within the connect call) and the data
// that came. Only a wait that would be needed ends as a time-out.
TEST(NetConnectionTest, WhatTheKernelHasIsTakenAfterTheDeadlinePassed)
{
    qwtest::ScriptedServer server;
    ASSERT_TRUE(server.start([](int fd, std::stop_token stop) {
        qwtest::writeAll(fd, "hello");
        qwtest::holdUntilStopped(stop);
    }));
    NetConnection connection;
    SinkFailureKind kind;
    Message error;
    connection.setDeadline(0ms);
    ASSERT_TRUE(connection.connect("127.0.0.1", server.port(), kRoomyTimeoutMs, kind, error))
        << error.render();
    EXPECT_FALSE(connection.deadlinePassed());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRoomyTimeoutMs);
    while (connection.available() < 5 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(connection.available(), 5);

    char buffer[16];
    EXPECT_EQ(connection.receive(buffer, sizeof buffer), 5);
    EXPECT_FALSE(connection.deadlinePassed());
    EXPECT_EQ(connection.receive(buffer, sizeof buffer), NetConnection::kTimedOut);
    EXPECT_TRUE(connection.deadlinePassed());
}

TEST(NetConnectionTest, ReadHeaderStopsAtTheBlankLine)
{
    const struct {
        const char* name;
        std::string sent;
        size_t maxBytes;
        bool ok;
        std::string head;
        std::string rest;  // what a following receive gets
    } cases[] = {
        {"CRLF", "HTTP/1.0 200 OK\r\nA: b\r\n\r\nbody", 16384, true, "HTTP/1.0 200 OK\r\nA: b\r\n\r\n",
         "body"},
        {"LF", "ICY 200 OK\nicy-x: 1\n\nmore", 16384, true, "ICY 200 OK\nicy-x: 1\n\n", "more"},
        {"too long", std::string(16384, 'a') + "\r\n\r\n", 16384, false, std::string(16384, 'a'), "\r\n\r\n"},
        {"closed early", "HTTP/1.0 200 OK\r\n", 16384, false, "HTTP/1.0 200 OK\r\n", ""},
        {"no room", "x\r\n\r\n", 0, false, "", "x\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::ScriptedServer server;
        ASSERT_TRUE(server.start([&](int fd, std::stop_token) { qwtest::writeAll(fd, c.sent); }));
        NetConnection connection;
        SinkFailureKind kind;
        Message error;
        ASSERT_TRUE(connection.connect("127.0.0.1", server.port(), kRoomyTimeoutMs, kind, error));
        std::string head = "stale";
        EXPECT_EQ(connection.readHeader(head, c.maxBytes), c.ok);
        EXPECT_EQ(head, c.head);
        std::string rest;
        char buffer[64];
        for (int64_t got; (got = connection.receive(buffer, sizeof buffer)) > 0;)
            rest.append(buffer, static_cast<size_t>(got));
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(NetConnectionTest, LostConnectionEndsSendingWithoutKillingTheProgram)
{
    // The server reads a little and goes away, once with a plain close and once with a reset.
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        qwtest::ScriptedServer server;
        ASSERT_TRUE(server.start([reset](int fd, std::stop_token) {
            qwtest::readUntil(fd, "", 1000);
            if (reset) {
                const linger abort{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            }
        }));
        NetConnection connection;
        SinkFailureKind kind;
        Message error;
        ASSERT_TRUE(connection.connect("127.0.0.1", server.port(), kRoomyTimeoutMs, kind, error));
        ASSERT_TRUE(connection.setTimeouts(kRoomyTimeoutMs, kRoomyTimeoutMs));
        const std::vector<char> chunk(4000, 'a');
        int64_t result = 0;
        int sends = 0;
        // the first sends go into the kernel's buffer; a later one meets the closed peer
        while ((result = connection.send(chunk.data(), chunk.size())) > 0 && sends < 10000)
            ++sends;
        EXPECT_EQ(result, NetConnection::kBroken);
        struct sigaction current {};
        ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_IGN);
    }
}

// A server that accepts and then never reads must not keep a 128 kbit/s stream alive for ever:
// once the kernel buffers are full, the send time-out turns the stall into a lost connection.
TEST(NetConnectionTest, ServerThatStopsReadingEndsAsLostConnection)
{
    constexpr uint32_t kBitrateKbps = 128;
    constexpr int64_t kBytesPerSecond = kBitrateKbps * 1000 / 8;
    constexpr int64_t kSendTimeoutMs = 1000;  // short for the test; the same rule holds for 10 s
    constexpr double kDefaultSendTimeoutSeconds = 10;
    constexpr double kGoalSeconds = 30;
    // Far above the send time-out, far below the many minutes the kernel holds a stalled connection
    // without it: only the fault fails it, however slowly a loaded machine runs.
    constexpr auto kStallBound = std::chrono::seconds(30);

    qwtest::ScriptedServer server;
    ASSERT_TRUE(server.start([](int, std::stop_token stop) { qwtest::holdUntilStopped(stop); }));
    NetConnection connection;
    SinkFailureKind kind;
    Message error;
    ASSERT_TRUE(connection.connect("127.0.0.1", server.port(), kRoomyTimeoutMs, kind, error));
    ASSERT_TRUE(connection.setTimeouts(kSendTimeoutMs, kRoomyTimeoutMs));
    ASSERT_TRUE(connection.limitSendBuffer(kBitrateKbps));

    // Send one second of audio at a time as fast as the kernel takes it: what it takes before the
    // first stall is what would be buffered at the real rate too.
    const std::vector<char> second(static_cast<size_t>(kBytesPerSecond), 'a');
    int64_t accepted = 0;
    std::optional<std::chrono::steady_clock::time_point> stalled;
    for (;;) {
        const auto before = std::chrono::steady_clock::now();
        const int64_t result = connection.send(second.data(), second.size());
        if (result == NetConnection::kBroken) break;
        if (result < static_cast<int64_t>(second.size()) && !stalled) stalled = before;
        accepted += result;
        ASSERT_LT(accepted, 100 * kBytesPerSecond) << "the kernel keeps taking data";
        ASSERT_TRUE(!stalled || before - *stalled < kStallBound) << "the stalled connection stays up";
    }
    ASSERT_TRUE(stalled.has_value());
    const double bufferedSeconds = static_cast<double>(accepted) / kBytesPerSecond;
    const double stallToLostSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - *stalled).count();
    RecordProperty("buffered_seconds", std::to_string(bufferedSeconds));
    RecordProperty("stall_to_lost_seconds", std::to_string(stallToLostSeconds));
    EXPECT_LT(bufferedSeconds + kDefaultSendTimeoutSeconds, kGoalSeconds - 5)
        << "buffered " << bufferedSeconds << " s of audio";
    // the kernel gives up after the send time-out (TCP_USER_TIMEOUT), not after minutes
    EXPECT_LT(stallToLostSeconds, std::chrono::duration<double>(kStallBound).count())
        << stallToLostSeconds << " s";
}

}  // namespace
