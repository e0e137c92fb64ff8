// Servers that drip, loop and flood: every login ends within its deadline with a clear text, and a
// slow server never holds up the audio.
#include "output/amf0.h"
#include "output/icecastsink.h"
#include "output/rtmpsink.h"
#include "output/serveraddress.h"
#include "output/shoutcastsink.h"
#include "output/ultravoxsink.h"
#include "tests/support/scriptedserver.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/socket.h>

namespace kestrelux {
namespace {

using Bytes = std::vector<uint8_t>;
using SteadyClock = std::chrono::steady_clock;

// Logins that must fail on time use 400 ms, which the failure text shows as "0.4 s".
constexpr int64_t kLoginTimeoutMs = 400;
// For servers that fail on what they send, not on when: a slow machine never runs into it.
constexpr int64_t kRoomyLoginTimeoutMs = 60000;
// Far above the short login time-out and far below what the faults cost (a roomy login time-out,
// minutes, forever): only a hang fails this.
constexpr auto kHangBound = std::chrono::seconds(30);

// Waits out a pause of the scripted peer; false once the server stops.
bool pause(std::stop_token stop, std::chrono::milliseconds duration)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The predicate is never true, so the wait ends only when the duration passes or a stop is
    // requested. The local mutex and condition variable exist only to get a timed wait that a stop
    // can cut short. True means the full pause passed without a stop.
    return !wake.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
}

// Sends pattern one byte at a time, one byte per interval, again and again until the server stops.
void drip(int fd, std::stop_token stop, const std::string& pattern, std::chrono::milliseconds interval)
{
    // Byte i of the endless stream is pattern[i % size], so "abc" sends a, b, c, a, b, ... one
    // byte per interval. The loop ends when a write fails, as after the client closes, or when the
    // pause sees a stop.
    for (size_t i = 0; qwtest::writeAll(fd, pattern.substr(i % pattern.size(), 1)); ++i)
        if (!pause(stop, interval)) return;
}

// Sends text again and again, as fast as the client takes it, until the server stops.
void flood(int fd, std::stop_token stop, const std::string& text)
{
    // Ends only on a stop or on a failed write, which is how the client's hang-up ends a flooding
    // server.
    while (!stop.stop_requested() && qwtest::writeAll(fd, text)) {
    }
}

std::string readSome(int fd)
{
    char buffer[4096];
    // A single recv of at most 4096 bytes. A closed or failed socket gives an empty string, which
    // callers take as the end.
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// --- RTMP, written from the protocol ---

std::string chunk0(uint8_t csid, uint8_t type, const Bytes& payload, uint32_t announced,
                   uint32_t streamId = 0)
{
    // The first byte is the chunk stream id, which fits a one-byte basic header for the ids used
    // here (2 to 59). Three zero timestamp bytes follow.
    std::string out = {static_cast<char>(csid), 0, 0, 0};
    // The announced length is written big-endian in three bytes and may differ from
    // payload.size(), which lets a test announce a message longer than what it sends.
    out += static_cast<char>(announced >> 16);
    out += static_cast<char>(announced >> 8);
    out += static_cast<char>(announced);
    out += static_cast<char>(type);
    out += {static_cast<char>(streamId), 0, 0, 0};
    out.append(payload.begin(), payload.end());
    return out;
}

std::string message(uint8_t type, const Bytes& payload, uint32_t streamId = 0)
{
    // Whole messages go on chunk stream 3, with the announced length equal to the payload size.
    return chunk0(3, type, payload, static_cast<uint32_t>(payload.size()), streamId);
}

std::string bigChunks()
{
    // Message type 1 on chunk stream 2 sets the chunk size. With a size this large, none of the
    // answers that follow need to be split.
    std::string out = chunk0(2, 1, Bytes{0x01, 0x00, 0x00, 0x00}, 4);  // chunk size 16 MiB
    return out;
}

Bytes command(const std::string& name, double id, const std::function<void(Bytes&)>& values)
{
    Bytes out;
    amf0::writeString(out, name);
    amf0::writeNumber(out, id);
    values(out);
    return out;
}

std::string loginAnswer()
{
    // Answers with id 1 and two nulls, which the client takes as its login answer.
    return message(20, command("_result", 1, [](Bytes& b) {
                       amf0::writeNull(b);
                       amf0::writeNull(b);
                   }));
}

std::string createAnswer(double streamId)
{
    // Answers with id 4, a null and then the stream id. The id is a double so tests can also send
    // values that no stream id can take.
    return message(20, command("_result", 4, [&](Bytes& b) {
                       amf0::writeNull(b);
                       amf0::writeNumber(b, streamId);
                   }));
}

std::string publishAnswer()
{
    Bytes b;
    amf0::writeString(b, "onStatus");
    amf0::writeNumber(b, 0);
    amf0::writeNull(b);
    amf0::writeObjectStart(b);
    amf0::writePropertyName(b, "code");
    amf0::writeString(b, "NetStream.Publish.Start");
    amf0::writeObjectEnd(b);
    // Sent on message stream 1, the id that createAnswer(1) hands out.
    return message(20, b, 1);
}

bool rtmpHandshake(int fd)
{
    std::string c0c1;
    // C0 and C1 together are 1537 bytes. A read may also take bytes past them, which are dropped.
    while (c0c1.size() < 1537) {
        const std::string more = readSome(fd);
        if (more.empty()) return false;
        c0c1 += more;
    }
    // S0 (version 3) and a 1536-byte S1 of filler, then S2 as a copy of C1: 3073 bytes in all.
    std::string answer(1537, '\x2A');
    answer[0] = 3;
    answer += c0c1.substr(1, 1536);  // S2 echoes C1
    return qwtest::writeAll(fd, answer);
}

// Handshake, login, stream and publish answers, then next(fd, stop).
qwtest::ScriptedServer::Handler rtmpPublished(std::function<void(int, std::stop_token)> next)
{
    return [next](int fd, std::stop_token stop) {
        if (!rtmpHandshake(fd)) return;
        // The chunk size, login and stream answers go out together, without waiting for the
        // client's commands in between.
        qwtest::writeAll(fd, bigChunks() + loginAnswer() + createAnswer(1));
        // Waits for the publish command's key: an AMF0 string marker, a two-byte length of 4 and
        // "live". The length 7 is given explicitly because the text holds NUL bytes.
        qwtest::readUntil(fd, std::string("\x02\x00\x04live", 7));
        qwtest::writeAll(fd, publishAnswer());
        next(fd, stop);
    };
}

SinkConfig configFor(const std::string& url)
{
    SinkConfig config;
    Message error;
    // A URL that does not parse is reported without stopping the test.
    EXPECT_TRUE(parseServerAddress(url, config.address, error)) << url << ": " << error.render();
    config.address.password = "secret";
    config.streamKey = "live";
    config.bitrateKbps = 128;
    config.sampleRateHz = 44100;
    config.channels = 2;
    config.connectTimeoutMs = kLoginTimeoutMs;
    config.sendTimeoutMs = 5000;
    return config;
}

struct LoginCase {
    const char* name;
    std::function<std::unique_ptr<IStreamSink>()> makeSink;
    const char* scheme;  // of the address; Shoutcast 1 logs in on the port above
    qwtest::ScriptedServer::Handler server;
    SinkFailureKind kind;
    const char* messageStart;  // the failure text begins so
    int64_t timeoutMs = kLoginTimeoutMs;
};

TEST(HostileServers, EveryLoginEndsWithinItsDeadline)
{
    using namespace std::chrono_literals;
    const auto icecast = [] { return std::make_unique<IcecastSink>(); };
    const auto shoutcast = [] { return std::make_unique<ShoutcastSink>(); };
    const auto ultravox = [] { return std::make_unique<UltravoxSink>(); };
    const auto rtmp = [] { return std::make_unique<RtmpSink>(); };
    // An onBWDone command that the server repeats endlessly; each copy is one complete message.
    const std::string onBWDone = message(20, command("onBWDone", 0, [](Bytes& b) { amf0::writeNull(b); }));
    // A type 4 message on chunk stream 2, repeated endlessly in place of the login answer.
    const std::string ping = chunk0(2, 4, Bytes{0x00, 0x06, 0, 0, 0, 1}, 6);
    const LoginCase cases[] = {
        {"Icecast answer head dripped", icecast, "http",
         [](int fd, std::stop_token stop) {
             readSome(fd);
             // The head never ends: the pattern is resent one byte per 50 ms, so only about 8
             // bytes arrive within 0.4 s.
             drip(fd, stop, "HTTP/1.0 200 OK\r\nX: y", 50ms);
         },
         SinkFailureKind::NoAnswer, "The server did not complete the login within 0.4 s"},
        {"TLS handshake record dripped", icecast, "https",
         [](int fd, std::stop_token stop) {
             readSome(fd);
             // Announces a record of 0x4000 bytes, then sends one byte every 50 ms, so the record
             // never completes. Unlike the other time-based cases, this one must end as
             // ConnectionLost.
             qwtest::writeAll(fd, std::string("\x16\x03\x03\x40\x00", 5));  // a 16 KB handshake record
             drip(fd, stop, "\x02", 50ms);
         },
         SinkFailureKind::ConnectionLost, "No answer from the server during the TLS handshake."},
        {"Shoutcast 1 header lines without end", shoutcast, "http",
         [](int fd, std::stop_token stop) {
             readSome(fd);
             qwtest::writeAll(fd, "OK2\r\n");
             // Header lines keep coming as fast as the client reads them. The 64-line limit must
             // end the login, and the roomy time-out makes sure it is not the clock that does.
             flood(fd, stop, "icy-cap:11\r\n");
         },
         SinkFailureKind::WrongProtocol, "The server sent more than 64 header lines", kRoomyLoginTimeoutMs},
        {"Shoutcast 1 header line dripped", shoutcast, "http",
         [](int fd, std::stop_token stop) {
             readSome(fd);
             qwtest::writeAll(fd, "OK2\r\n");
             drip(fd, stop, "icy-cap:11", 50ms);
         },
         SinkFailureKind::NoAnswer, "The server did not complete the login within 0.4 s"},
        {"Shoutcast 2 answer dripped", ultravox, "http",
         [](int fd, std::stop_token stop) {
             readSome(fd);
             drip(fd, stop, std::string("\x5A\x00\x10\x09\x00\x40", 6) + std::string(64, 'A'), 50ms);
         },
         SinkFailureKind::NoAnswer, "The server did not complete the login within 0.4 s"},
        {"RTMP handshake dripped", rtmp, "rtmp",
         [](int fd, std::stop_token stop) {
             readSome(fd);
             // At one byte per 50 ms, the 3073 bytes of S0, S1 and S2 would take about 150 s.
             drip(fd, stop, "\x03", 50ms);
         },
         SinkFailureKind::NoAnswer, "The server did not complete the login within 0.4 s"},
        {"RTMP onBWDone without end", rtmp, "rtmp",
         [&](int fd, std::stop_token stop) {
             // After a real handshake only onBWDone arrives, so the limit of 256 messages, not the
             // time, must end the login.
             if (rtmpHandshake(fd)) flood(fd, stop, onBWDone);
         },
         SinkFailureKind::WrongProtocol, "The server sent more than 256 messages", kRoomyLoginTimeoutMs},
        {"RTMP pings instead of the login answer", rtmp, "rtmp",
         [&](int fd, std::stop_token stop) {
             if (rtmpHandshake(fd)) flood(fd, stop, ping);
         },
         SinkFailureKind::WrongProtocol, "The server sent more than 256 messages", kRoomyLoginTimeoutMs},
        {"RTMP login answer dripped", rtmp, "rtmp",
         [&](int fd, std::stop_token stop) {
             // Even the chunk size message arrives one byte per 20 ms, so the login answer cannot
             // complete within 0.4 s.
             if (rtmpHandshake(fd)) drip(fd, stop, bigChunks() + loginAnswer(), 20ms);
         },
         SinkFailureKind::NoAnswer, "The server did not complete the login within 0.4 s"},
        {"RTMP message of 16 MB announced", rtmp, "rtmp",
         [&](int fd, std::stop_token stop) {
             // An empty payload with 0xFFFFFF bytes announced, so the sink must refuse on the
             // header alone. The server then keeps the socket open.
             if (rtmpHandshake(fd)) qwtest::writeAll(fd, chunk0(3, 20, {}, 0xFFFFFF));
             qwtest::holdUntilStopped(stop);
         },
         SinkFailureKind::WrongProtocol, "The server announced an RTMP message of 16777215 bytes",
         kRoomyLoginTimeoutMs},
    };
    for (const LoginCase& c : cases) {
        qwtest::ScriptedServer server;
        ASSERT_TRUE(server.start(c.server)) << c.name;
        // Shoutcast 1 sinks log in on the port above the configured one, so those cases configure
        // the server's port minus 1. Such cases are recognised by the start of their name.
        const bool sourcePort = std::string(c.name).starts_with("Shoutcast 1");
        const uint16_t port = static_cast<uint16_t>(server.port() - (sourcePort ? 1 : 0));
        const std::unique_ptr<IStreamSink> sink = c.makeSink();
        const auto began = SteadyClock::now();
        SinkConfig config =
            configFor(std::string(c.scheme) + "://127.0.0.1:" + std::to_string(port) + "/live");
        config.connectTimeoutMs = c.timeoutMs;
        const bool connected = sink->connect(config);
        const auto took = SteadyClock::now() - began;
        EXPECT_FALSE(connected) << c.name;
        // Only a hang fails here; the exact time is not checked against the login time-out.
        EXPECT_LT(took, kHangBound) << c.name;
        EXPECT_EQ(sink->failureKind(), c.kind) << c.name << ": " << sink->failureMessage().render();
        EXPECT_TRUE(sink->failureMessage().render().starts_with(c.messageStart))
            << c.name << ": " << sink->failureMessage().render();
        if (std::string_view(c.messageStart).starts_with("The server did not complete the login")) {
            EXPECT_TRUE(!sink->failureMessage().args.empty() && sink->failureMessage().args.front().isDecimal)
                << c.name << ": the time is shown with the user's decimal separator";
        }
        // Each case disconnects before stopping its own server, so no connection outlives its
        // case.
        sink->disconnect();
        server.stop();
    }
}

// The wait for header lines after "OK2" is longer than this login's whole time-out: a server that
// sends none still lets the source in.
TEST(HostileServers, ShortLoginTimeOutStillAcceptsAShoutcastServerWithoutHeaderLines)
{
    qwtest::ScriptedServer server;
    ASSERT_TRUE(server.start([](int fd, std::stop_token stop) {
        readSome(fd);
        qwtest::writeAll(fd, "OK2\r\n");
        qwtest::holdUntilStopped(stop);
    }));
    SinkConfig config = configFor("http://127.0.0.1:" + std::to_string(server.port() - 1) + "/");
    config.connectTimeoutMs = 300;
    ShoutcastSink sink;
    EXPECT_TRUE(sink.connect(config)) << sink.failureMessage().render();
    sink.disconnect();
    server.stop();
}

TEST(HostileServers, UnusableRtmpStreamIdIsAProtocolFailure)
{
    // Each id is unusable in one way: too large, negative, infinite, not a number, fractional, or
    // 2147483648, one above the largest 32-bit signed integer.
    const double ids[] = {1e300,        -1,  std::numeric_limits<double>::infinity(),
                          std::nan(""), 2.5, 2147483648.0};
    for (const double id : ids) {
        qwtest::ScriptedServer server;
        ASSERT_TRUE(server.start([id](int fd, std::stop_token stop) {
            if (!rtmpHandshake(fd)) return;
            qwtest::writeAll(fd, bigChunks() + loginAnswer() + createAnswer(id));
            qwtest::holdUntilStopped(stop);
        }));
        RtmpSink sink;
        // Uses the short default time-out; every id gets its own server and must give the same
        // text.
        EXPECT_FALSE(sink.connect(configFor("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live")));
        EXPECT_EQ(sink.failureKind(), SinkFailureKind::WrongProtocol) << id;
        EXPECT_EQ(sink.failureMessage().render(),
                  "The server answered createStream with an unusable stream id.")
            << id;
        sink.disconnect();
        server.stop();
    }
}

// ADTS frames of 100 bytes (header without CRC, stereo, 44.1 kHz); the server never decodes them.
std::string adtsFrames(size_t count)
{
    constexpr size_t kLength = 100;
    // The same header layout as adtsHeader in the FLV tests: 100 >> 3 = 12 goes in byte 4, and
    // (100 & 7) << 5 | 0x1F = 0x9F in byte 5.
    std::string frame = {'\xFF',
                         '\xF1',
                         '\x50',
                         '\x80',
                         static_cast<char>(kLength >> 3),
                         static_cast<char>((kLength & 7) << 5 | 0x1F),
                         '\xFC'};
    frame.resize(kLength, '\x21');
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += frame;
    return out;
}

TEST(HostileServers, RtmpServerTricklingAMessageDoesNotHoldUpTheAudio)
{
    using namespace std::chrono_literals;
    // After publishing the server begins a 2000-byte message and sends the rest one byte every 50 ms:
    // a client that waited for it would send no audio for 100 s.
    qwtest::ScriptedServer server;
    ASSERT_TRUE(server.start(rtmpPublished([](int fd, std::stop_token stop) {
        // Announces a 2000-byte type 18 message on stream 1 but sends only 10 bytes. The other
        // 1990 bytes arrive one per 50 ms, about 100 s in all.
        qwtest::writeAll(fd, chunk0(3, 18, Bytes(10, 0x55), 2000, 1));
        drip(fd, stop, "\x55", 50ms);
    })));
    SinkConfig config = configFor("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live");
    config.connectTimeoutMs = kRoomyLoginTimeoutMs;
    RtmpSink sink;
    ASSERT_TRUE(sink.connect(config)) << sink.failureMessage().render();
    // 200 frames of 100 bytes make 20000 bytes, sent in 20 pieces of 1000. That is about 4.6 s
    // because each AAC frame holds 1024 samples at 44.1 kHz.
    const std::string audio = adtsFrames(200);  // about 4.6 s of audio
    const auto began = SteadyClock::now();
    for (size_t at = 0; at < audio.size(); at += 1000) {
        // Every send must take all 1000 bytes at once, while tick() runs between sends as the
        // unfinished message keeps trickling in.
        ASSERT_EQ(sink.send(audio.data() + at, 1000), 1000u) << sink.failureMessage().render();
        sink.tick();
    }
    EXPECT_LT(SteadyClock::now() - began, kHangBound);
    EXPECT_TRUE(sink.isConnected());
    EXPECT_GT(sink.audioFramesSent(), 0u);
    // The inbound bytes buffered for the unfinished message may not exceed its announced 2000.
    EXPECT_LE(sink.bufferedInboundBytes(), 2000u);
    sink.disconnect();
    server.stop();
}

TEST(HostileServers, RtmpServerFloodingChunkStreamsEndsTheStream)
{
    // After publishing: unfinished messages on chunk stream after chunk stream.
    qwtest::ScriptedServer server;
    ASSERT_TRUE(server.start(rtmpPublished([](int fd, std::stop_token stop) {
        // Sets a chunk size of 100 first, so each 100-byte payload below is one full chunk of a
        // message announcing 0x0FFFFF bytes.
        std::string flood = chunk0(2, 1, Bytes{0, 0, 0, 100}, 4);  // chunks of 100 bytes
        // 56 chunk streams, 4 to 59, each start a message that never finishes; the sink must give
        // up after 8.
        for (int csid = 4; csid < 60; ++csid)
            flood += chunk0(static_cast<uint8_t>(csid), 18, Bytes(100, 0x55), 0x0FFFFF, 1);
        qwtest::writeAll(fd, flood);
        qwtest::holdUntilStopped(stop);
    })));
    SinkConfig config = configFor("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live");
    config.connectTimeoutMs = kRoomyLoginTimeoutMs;
    RtmpSink sink;
    ASSERT_TRUE(sink.connect(config)) << sink.failureMessage().render();
    const auto began = SteadyClock::now();
    while (sink.isConnected() && SteadyClock::now() - began < kHangBound) {
        sink.tick();
        // Checked at every tick: the buffer may grow only a little past
        // RtmpChunkReader::kMaxBufferedBytes before the stream ends.
        EXPECT_LE(sink.bufferedInboundBytes(), RtmpChunkReader::kMaxBufferedBytes + 4096);
    }
    EXPECT_EQ(sink.failureKind(), SinkFailureKind::WrongProtocol);
    EXPECT_EQ(sink.failureMessage().render(), "The server began more than 8 RTMP messages at once.");
    sink.disconnect();
    server.stop();
}

}  // namespace
}  // namespace kestrelux
