#include "output/icecastsink.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/testca.h"
#include "tests/support/tlsserverside.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/socket.h>

namespace kestrelux {
namespace {

constexpr int64_t kPeerTimeoutMs = 20000;
constexpr auto kBound = std::chrono::seconds(60);

// icecast2 2.4.4 answers a source's "Expect: 100-continue" with both of these at once, each written on
// its own (over TLS: a record each); the sink reads only the first.
constexpr const char* kIcecastAnswers[] = {"HTTP/1.1 100 Continue\r\nContent-Length: 0\r\n\r\n",
                                           "HTTP/1.0 200 OK\r\n\r\n"};

SinkConfig sourceConfig(uint16_t port, bool tls)
{
    SinkConfig config;
    config.address.scheme = tls ? "https" : "http";
    config.address.user = "source";
    config.address.password = "hackme";
    config.address.host = "127.0.0.1";
    config.address.port = port;
    config.address.path = "/live.mp3";
    config.contentType = "audio/mpeg";
    config.bitrateKbps = 128;
    config.connectTimeoutMs = kPeerTimeoutMs;
    config.sendTimeoutMs = kPeerTimeoutMs;
    return config;
}

// Reads the source's login and answers it as icecast2 2.4.4 does; false when the source went.
bool answerLogin(int fd, qwtest::TlsServerSide* tls)
{
    const auto read = [&](void* buffer, size_t size) -> int64_t {
        return tls ? tls->read(buffer, size) : ::recv(fd, buffer, size, 0);
    };
    std::string head;
    char byte = 0;
    while (!head.ends_with("\r\n\r\n") && read(&byte, 1) == 1)
        head += byte;
    if (!head.ends_with("\r\n\r\n")) return false;
    for (const char* answer : kIcecastAnswers)
        if (!(tls ? tls->write(answer) : qwtest::writeAll(fd, answer))) return false;
    return true;
}

// What the server read of the stream after the login, and how the connection ended.
struct Received {
    size_t audioBytes = 0;
    bool orderlyEnd = false;  // a FIN, not a reset
    int endErrno = 0;
};

// A server that answers like icecast2 2.4.4 and, with a small receive buffer, reads nothing of the
// stream until the test lets it: what the sink sent before its stop then still sits in its send buffer.
class SlowIcecast {
public:
    explicit SlowIcecast(const qwtest::TestCa::Certificate* certificate) : m_certificate(certificate) {}

    bool start()
    {
        constexpr int kReceiveBufferBytes = 4096;
        return m_server.start([this](int fd, std::stop_token stop) { serve(fd, stop); }, 16,
                              kReceiveBufferBytes);
    }
    uint16_t port() const { return m_server.port(); }

    void startReading()
    {
        {
            std::lock_guard lock(m_mutex);
            m_reading = true;
        }
        m_changed.notify_all();
    }

    // Both answers are written, and so lie in the sink's socket: on loopback, a write returns after
    // its delivery.
    bool waitAnswered()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [this] { return m_answered; });
    }

    std::optional<Received> result()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, kBound, [this] { return m_result.has_value(); });
        return m_result;
    }

private:
    void serve(int fd, std::stop_token stop)
    {
        std::optional<qwtest::TlsServerSide> tls;
        if (m_certificate) tls.emplace(*m_certificate, fd);
        const auto read = [&](void* buffer, size_t size) -> int64_t {
            return tls ? tls->read(buffer, size) : ::recv(fd, buffer, size, 0);
        };
        if (!answerLogin(fd, tls ? &*tls : nullptr)) return;
        {
            std::unique_lock lock(m_mutex);
            m_answered = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, stop, kBound, [&] { return m_reading; });
        }
        Received received;
        char buffer[4096];
        for (;;) {
            const int64_t got = read(buffer, sizeof buffer);
            if (got > 0) {
                received.audioBytes += static_cast<size_t>(got);
                continue;
            }
            received.orderlyEnd = got == 0;
            received.endErrno = got < 0 ? errno : 0;
            break;
        }
        {
            std::lock_guard lock(m_mutex);
            m_result = received;
        }
        m_changed.notify_all();
    }

    const qwtest::TestCa::Certificate* m_certificate;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;  // its waits also end when the server is stopped
    bool m_answered = false;                // guarded
    bool m_reading = false;                 // guarded
    std::optional<Received> m_result;       // guarded
    // Last, so that it is stopped and its thread joined before what that thread uses is destroyed.
    qwtest::ScriptedServer m_server;
};

// A stop hands what it sent to the kernel and ends in order: the server gets every byte and a FIN. Linux
// resets a connection that is closed while the server's "200 OK" lies unread in it, and a reset throws
// away what the send buffer still holds, up to seconds of audio on a slow uplink.
TEST(IcecastSinkStop, AServerThatReadsSlowlyGetsEverythingSentBeforeTheStopAndAnOrderlyEnd)
{
    qwtest::TestCa ca;
    ASSERT_TRUE(ca.ok()) << ca.error();
    ca.trustCa();
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        SlowIcecast server(tls ? &ca.localhost() : nullptr);
        ASSERT_TRUE(server.start());
        IcecastSink sink;
        ASSERT_TRUE(sink.connect(sourceConfig(server.port(), tls))) << sink.failureMessage().render();
        // Far more than the server's window, far less than the sink's send buffer (2 s at 128 kbit/s):
        // every send is taken at once, and most of it waits in the sink's kernel at the stop.
        const std::string audio(4096, 'a');
        for (int piece = 0; piece < 6; ++piece)
            ASSERT_EQ(sink.send(audio.data(), audio.size()), audio.size()) << sink.failureMessage().render();
        // A stop comes long after the login's answers have arrived.
        ASSERT_TRUE(server.waitAnswered());
        sink.disconnect();
        server.startReading();

        const std::optional<Received> received = server.result();
        ASSERT_TRUE(received.has_value()) << "the server never saw the end";
        EXPECT_EQ(received->audioBytes, sink.bytesSent());
        EXPECT_EQ(sink.bytesSent(), 6 * audio.size());
        EXPECT_TRUE(received->orderlyEnd) << "reset: " << std::strerror(received->endErrno);
    }
}

// A TLS server that takes the login as icecast2 does and then writes to the source without end, faster
// than the source can read it.
class FloodingIcecast {
public:
    FloodingIcecast(const qwtest::TestCa::Certificate& certificate, qwtest::TlsServerSide::Flood kind)
        : m_certificate(certificate), m_kind(kind)
    {
    }

    bool start()
    {
        return m_server.start([this](int fd, std::stop_token stop) { serve(fd, stop); });
    }
    uint16_t port() const { return m_server.port(); }

    // The flood is under way: bytes of it went out.
    bool waitFlooding(uint64_t bytes)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [&] { return m_written >= bytes || m_ended; });
    }

    struct End {
        bool sourceGone = false;  // a write failed: the source had closed
        uint64_t written = 0;     // bytes of the flood that went out before it ended
    };
    std::optional<End> result()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, kBound, [this] { return m_ended; });
        if (!m_ended) return std::nullopt;
        return End{m_sourceGone, m_written};
    }

    // Enough to hold a stop for seconds, far more than the kernels hold between the two ends.
    static constexpr size_t kRecords = 100'000;

private:
    void serve(int fd, std::stop_token stop)
    {
        qwtest::TlsServerSide tls(m_certificate, fd);
        bool gone = !answerLogin(fd, &tls);
        // a small send buffer of a fixed size: what the kernels hold stays far below the flood
        constexpr int kSendBufferBytes = 65536;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
        if (!gone) {
            gone = tls.flood(m_kind, kRecords, [this](uint64_t written) {
                {
                    std::lock_guard lock(m_mutex);
                    m_written = written;
                }
                m_changed.notify_all();
            });
            gone = gone && !stop.stop_requested();
        }
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
            m_sourceGone = gone;
        }
        m_changed.notify_all();
    }

    const qwtest::TestCa::Certificate& m_certificate;
    const qwtest::TlsServerSide::Flood m_kind;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_written = 0;     // guarded
    bool m_ended = false;       // guarded
    bool m_sourceGone = false;  // guarded
    qwtest::ScriptedServer m_server;  // last: stopped before what its thread uses is destroyed
};

// Before a close the sink reads what the server sent and nobody read, so that the close ends in a FIN.
// A server that never stops sending must not hold the stop (and with it every other output's stop and
// the exit): neither with records of one byte each nor with records that carry no data at all.
TEST(IcecastSinkStop, AStopEndsSoonWhileATlsServerWritesWithoutEnd)
{
    qwtest::TestCa ca;
    ASSERT_TRUE(ca.ok()) << ca.error();
    ca.trustCa();
    using Flood = qwtest::TlsServerSide::Flood;
    for (const Flood kind : {Flood::OneByteRecords, Flood::KeyUpdates}) {
        SCOPED_TRACE(kind == Flood::OneByteRecords ? "records of one byte" : "key updates");
        FloodingIcecast server(ca.localhost(), kind);
        ASSERT_TRUE(server.start());
        IcecastSink sink;
        ASSERT_TRUE(sink.connect(sourceConfig(server.port(), true))) << sink.failureMessage().render();
        const std::string audio(4096, 'a');
        ASSERT_EQ(sink.send(audio.data(), audio.size()), audio.size()) << sink.failureMessage().render();
        ASSERT_TRUE(server.waitFlooding(64 * 1024));
        sink.disconnect();

        const std::optional<FloodingIcecast::End> end = server.result();
        ASSERT_TRUE(end.has_value()) << "the stop has not ended";
        EXPECT_TRUE(end->sourceGone) << "the stop waited for the whole flood of " << end->written << " bytes";
    }
}

}  // namespace
}  // namespace kestrelux
