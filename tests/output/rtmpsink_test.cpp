/*
 * Tests RtmpSink against real servers (nginx-rtmp, an ffmpeg listener, and nginx behind stunnel
 * for TLS) and against scripted fake servers that send hand-built RTMP bytes. Real-server tests
 * publish ADTS AAC made by ffmpeg, in pieces that ignore frame boundaries. They then check the
 * sink's counters and inspect the recording with ffprobe and the FLV tag reader. The scripted
 * tests share a small toolkit: serverHandshake plays the server side of the handshake,
 * serverMessage puts a payload in one chunk, answer, status, loginOk and createOk build AMF0
 * replies, and rtmpScript orders them around the client's publish command. Each case checks the
 * connected state, the failure kind and the exact message shown to the user.
 */
#include "output/amf0.h"
#include "output/istreamsink.h"
#include "output/rtmpsink.h"
#include "output/serveraddress.h"
#include "tests/support/audiocheck.h"
#include "tests/support/ffmpegrtmpserver.h"
#include "tests/support/flvfile.h"
#include "tests/support/nginxrtmp.h"
#include "tests/support/peerprocess.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/stunnelproxy.h"
#include "tests/support/tempdir.h"
#include "tests/support/testca.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kestrelux {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr int64_t kMs = 1000000;  // ns

// Uses EXPECT rather than ASSERT, so a bad URL is reported but the test still gets a config back.
// Both timeouts are five seconds unless a test overrides them.
SinkConfig rtmpConfig(const std::string& url, const std::string& key)
{
    SinkConfig config;
    Message error;
    EXPECT_TRUE(parseServerAddress(url, config.address, error)) << url << ": " << error.render();
    config.streamKey = key;
    config.bitrateKbps = 128;
    config.sampleRateHz = 44100;
    config.channels = 2;
    config.connectTimeoutMs = 5000;
    config.sendTimeoutMs = 5000;
    return config;
}

std::string nginxUrl(const qwtest::NginxRtmp& nginx, const std::string& app = "live")
{
    return "rtmp://127.0.0.1:" + std::to_string(nginx.port()) + "/" + app;
}

// Frame boundaries of an ADTS stream.
std::vector<std::pair<size_t, size_t>> adtsFrames(const Bytes& aac)
{
    std::vector<std::pair<size_t, size_t>> frames;
    // Reads the 13-bit frame length from bytes 3 to 5 of each 7-byte header. For example, bytes
    // 0x02, 0x40, 0x20 give 4096 + 512 + 1 = 4609. The scan stops, without trying to resync, at a
    // length below the header size or at a frame that runs past the end.
    for (size_t at = 0; at + 7 <= aac.size();) {
        const size_t length =
            (static_cast<size_t>(aac[at + 3] & 3) << 11) | (aac[at + 4] << 3) | (aac[at + 5] >> 5);
        if (length < 7 || at + length > aac.size()) break;
        frames.emplace_back(at, length);
        at += length;
    }
    return frames;
}

// Feeds the whole stream in pieces that do not follow frame boundaries.
void sendInPieces(IStreamSink& sink, const Bytes& aac, size_t piece)
{
    // The last piece is shorter whenever the size is not a multiple of piece. Every send must take
    // all n bytes; any shortfall fails the test with the sink's message.
    for (size_t at = 0; at < aac.size(); at += piece) {
        const size_t n = std::min(piece, aac.size() - at);
        ASSERT_EQ(sink.send(reinterpret_cast<const char*>(aac.data() + at), n), n)
            << sink.failureMessage().render();
    }
}

std::string probe(const std::string& path, const std::string& entries)
{
    // ffprobe's default writer with nw=1 prints bare key=value lines, which the callers search as
    // text.
    return qwtest::runCommand(
               {"ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=nw=1", path})
        .second;
}

// Decodes the whole file; empty when it decoded without a complaint.
double durationSeconds(const std::string& path)
{
    // Skips the nine characters of "duration=" and parses the number after them, so
    // "duration=2.002000" gives 2.002. It gives 0 when ffprobe printed no duration.
    const std::string text = probe(path, "format=duration");
    const size_t at = text.find("duration=");
    return at == std::string::npos ? 0 : std::atof(text.c_str() + at + 9);
}

TEST(RtmpSink, TypeNameAndRefusals)
{
    RtmpSink sink;
    EXPECT_STREQ(sink.typeName(), "RTMP");
    EXPECT_FALSE(sink.supportsTitles());
    EXPECT_NE(sink.videoFrame(), nullptr);
    EXPECT_EQ(sink.pollInterval().count(), 5);
    Message error;
    EXPECT_FALSE(sink.updateTitle({}, {}, error));
    EXPECT_EQ(error.render(), "live titles do not go over RTMP; they appear on the video");

    const std::unique_ptr<IStreamSink> made = createStreamSink(kServerRtmp);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->typeName(), "RTMP");

    // The key is empty, so connect is refused before any network use. The sink still renames
    // itself after the YouTube host.
    SinkConfig config = rtmpConfig("rtmp://a.rtmp.youtube.com/live2", "");
    EXPECT_FALSE(sink.connect(config));
    EXPECT_STREQ(sink.typeName(), "YouTube Live");
    EXPECT_EQ(sink.failureKind(), SinkFailureKind::CredentialsRejected);
    EXPECT_EQ(sink.failureMessage().render(), "No stream key is set.");
    sink.disconnect();
    // Disconnecting does not clear a failure; the sink stays Failed.
    EXPECT_EQ(sink.state(), SinkState::Failed);
}

struct AudioCase {
    int sampleRate;
    int channels;
    // Text that ffprobe must print for the recorded stream, with the sample rate and channel lines
    // adjacent.
    const char* probed;
};

TEST(RtmpSink, PublishesAacToNginx)
{
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("ffmpeg");
    const AudioCase cases[] = {{44100, 2, "sample_rate=44100\nchannels=2"},
                               {48000, 1, "sample_rate=48000\nchannels=1"}};
    for (const AudioCase& c : cases) {
        // Each case gets its own folder, AAC file and nginx, so one recording cannot leak into the
        // next.
        qwtest::TempDir dir;
        const Bytes aac = qwtest::makeAdtsAac(dir.path(), 2.0, c.sampleRate, c.channels);
        ASSERT_FALSE(aac.empty());
        qwtest::NginxRtmp nginx;
        ASSERT_TRUE(nginx.start()) << nginx.log();

        RtmpSink sink;
        SinkConfig config = rtmpConfig(nginxUrl(nginx), "quill-key");
        config.sampleRateHz = static_cast<uint32_t>(c.sampleRate);
        config.channels = static_cast<uint16_t>(c.channels);
        ASSERT_TRUE(sink.connect(config)) << sink.failureMessage().render() << "\n" << nginx.log();
        EXPECT_EQ(sink.state(), SinkState::Connected);
        EXPECT_STREQ(sink.typeName(), "RTMP server");
        // 1000-byte pieces cut through ADTS frames, so the sink must reassemble frames across send
        // calls.
        sendInPieces(sink, aac, 1000);
        sink.tick();
        EXPECT_EQ(sink.audioFramesSent(), adtsFrames(aac).size());
        // Each frame loses its 7-byte ADTS header and gains 2 bytes of FLV audio header. For
        // example, 10 frames in 3000 bytes count as 3000 - 70 + 20 = 2950.
        EXPECT_EQ(sink.bytesSent(), aac.size() - 7 * adtsFrames(aac).size() + 2 * adtsFrames(aac).size());
        sink.disconnect();
        EXPECT_EQ(sink.state(), SinkState::Idle);
        // The recording is read only after nginx has stopped.
        ASSERT_TRUE(nginx.stopGracefully());

        const std::string recording = nginx.recording("quill-key");
        const std::string streams = probe(recording, "stream=codec_name,sample_rate,channels");
        EXPECT_NE(streams.find("codec_name=aac"), std::string::npos) << streams;
        EXPECT_NE(streams.find(c.probed), std::string::npos) << streams;
        EXPECT_EQ(qwtest::decodeErrors(recording), "");
        EXPECT_NEAR(durationSeconds(recording), 2.0, 0.1);

        const auto tags = qwtest::readFlvTags(recording);
        // At least the sequence header plus two tags are needed for the order checks below.
        ASSERT_GE(tags.size(), 3u);
        EXPECT_EQ(tags.front().type, 8);
        // The first tag is audio (type 8). Its first and last two bytes are chosen per case from
        // the channel count and the sample rate.
        EXPECT_EQ(tags.front().body, (Bytes{static_cast<uint8_t>(c.channels == 1 ? 0xAE : 0xAF), 0x00,
                                            static_cast<uint8_t>(c.sampleRate == 44100 ? 0x12 : 0x11),
                                            static_cast<uint8_t>(c.sampleRate == 44100 ? 0x10 : 0x88)}))
            << "the AAC sequence header comes first";
        uint32_t last = 0;
        // Timestamps in the recording must never go backwards.
        for (const auto& tag : tags) {
            EXPECT_GE(tag.timestamp, last);
            last = tag.timestamp;
        }
    }
}

TEST(RtmpSink, PublishesAacToFfmpegServer)
{
    QW_REQUIRE_PROGRAM("ffmpeg");
    qwtest::TempDir dir;
    const Bytes aac = qwtest::makeAdtsAac(dir.path(), 2.0, 44100, 2);
    ASSERT_FALSE(aac.empty());
    qwtest::FfmpegRtmpServer server;
    ASSERT_TRUE(server.start("quill-key")) << server.log();

    RtmpSink sink;
    ASSERT_TRUE(
        sink.connect(rtmpConfig("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live", "quill-key")))
        << sink.failureMessage().render() << "\n"
        << server.log();
    sendInPieces(sink, aac, 4096);
    sink.tick();
    EXPECT_EQ(sink.state(), SinkState::Connected) << sink.failureMessage().render();
    sink.disconnect();
    // The ffmpeg listener is expected to exit with 0 once the publisher has disconnected.
    ASSERT_EQ(server.waitForExit(), 0) << server.log();

    const std::string streams = probe(server.output(), "stream=codec_name,sample_rate,channels");
    EXPECT_NE(streams.find("codec_name=aac\nsample_rate=44100\nchannels=2"), std::string::npos) << streams;
    EXPECT_EQ(qwtest::decodeErrors(server.output()), "");
    EXPECT_NEAR(durationSeconds(server.output()), 2.0, 0.1);
}

TEST(RtmpSink, SecondPublisherOnTheSameKeyIsRefused)
{
    QW_REQUIRE_NGINX_RTMP();
    qwtest::NginxRtmp nginx;
    ASSERT_TRUE(nginx.start()) << nginx.log();
    RtmpSink first, second;
    ASSERT_TRUE(first.connect(rtmpConfig(nginxUrl(nginx), "same-key"))) << first.failureMessage().render();
    // nginx refuses a second publisher on a key already live; the sink reports that as rejected
    // credentials.
    EXPECT_FALSE(second.connect(rtmpConfig(nginxUrl(nginx), "same-key")));
    EXPECT_EQ(second.state(), SinkState::Failed);
    EXPECT_EQ(second.failureKind(), SinkFailureKind::CredentialsRejected);
    EXPECT_EQ(second.failureMessage().render(),
              "The server refused the stream key. Check the key in the server settings.");
    // The refusal leaves the first publisher connected.
    EXPECT_EQ(first.state(), SinkState::Connected);
}

TEST(RtmpSink, WrongApplicationName)
{
    QW_REQUIRE_NGINX_RTMP();
    qwtest::NginxRtmp nginx;
    ASSERT_TRUE(nginx.start()) << nginx.log();
    RtmpSink sink;
    // An application nginx does not serve ends in a lost connection, not a refusal the sink can
    // name.
    EXPECT_FALSE(sink.connect(rtmpConfig(nginxUrl(nginx, "nosuchapp"), "key")));
    EXPECT_EQ(sink.state(), SinkState::Failed);
    EXPECT_EQ(sink.failureKind(), SinkFailureKind::ConnectionLost);
    EXPECT_EQ(sink.failureMessage().render(), "Connection to the server was lost.");
}

TEST(RtmpSink, RtmpsThroughStunnel)
{
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("stunnel4");
    QW_REQUIRE_PROGRAM("ffmpeg");
    qwtest::TestCa ca;
    ASSERT_TRUE(ca.ok()) << ca.error();
    // The test CA is trusted, so the proxy whose certificate the CA issued for localhost passes
    // verification, while the self-signed proxy does not.
    ca.trustCa();
    qwtest::NginxRtmp nginx;
    ASSERT_TRUE(nginx.start()) << nginx.log();
    qwtest::StunnelProxy good, selfSigned;
    ASSERT_TRUE(good.start(ca.localhost(), nginx.port())) << good.log();
    ASSERT_TRUE(selfSigned.start(ca.selfSigned(), nginx.port())) << selfSigned.log();

    qwtest::TempDir dir;
    const Bytes aac = qwtest::makeAdtsAac(dir.path(), 1.0, 44100, 2);
    RtmpSink sink;
    ASSERT_TRUE(
        sink.connect(rtmpConfig("rtmps://localhost:" + std::to_string(good.port()) + "/live", "tls-key")))
        << sink.failureMessage().render() << "\n"
        << good.log();
    sendInPieces(sink, aac, 2048);
    sink.disconnect();

    RtmpSink refused;
    // A certificate that fails verification is reported as WrongProtocol, with a message that
    // begins with the certificate text.
    EXPECT_FALSE(refused.connect(
        rtmpConfig("rtmps://localhost:" + std::to_string(selfSigned.port()) + "/live", "k2")));
    EXPECT_EQ(refused.failureKind(), SinkFailureKind::WrongProtocol);
    EXPECT_NE(refused.failureMessage().render().find("The server's certificate is not accepted"),
              std::string::npos)
        << refused.failureMessage().render();

    ASSERT_TRUE(nginx.stopGracefully());
    // A recording under "tls-key" shows that the audio went through the TLS proxy to nginx.
    const std::string recording = nginx.recording("tls-key");
    EXPECT_NE(probe(recording, "stream=codec_name").find("codec_name=aac"), std::string::npos);
    EXPECT_EQ(qwtest::decodeErrors(recording), "");
}

TEST(RtmpSink, AdtsWithCrcIsRefused)
{
    QW_REQUIRE_NGINX_RTMP();
    QW_REQUIRE_PROGRAM("ffmpeg");
    qwtest::TempDir dir;
    Bytes aac = qwtest::makeAdtsAac(dir.path(), 0.2, 44100, 2);
    ASSERT_FALSE(aac.empty());
    // Only the first frame's header changes, so the sink rejects the stream at the very first
    // frame.
    aac[1] &= 0xFE;  // protection_absent = 0: a CRC follows the header
    qwtest::NginxRtmp nginx;
    ASSERT_TRUE(nginx.start()) << nginx.log();
    RtmpSink sink;
    ASSERT_TRUE(sink.connect(rtmpConfig(nginxUrl(nginx), "crc-key"))) << sink.failureMessage().render();
    // A rejected stream takes no bytes, fails the sink and sends no frame.
    EXPECT_EQ(sink.send(reinterpret_cast<const char*>(aac.data()), aac.size()), 0u);
    EXPECT_EQ(sink.state(), SinkState::Failed);
    EXPECT_EQ(sink.failureKind(), SinkFailureKind::WrongProtocol);
    EXPECT_EQ(sink.failureMessage().render(), "The AAC encoder produced an invalid frame.");
    EXPECT_EQ(sink.audioFramesSent(), 0u);
}

TEST(RtmpSink, NonAdtsInputAndMissingBoundaries)
{
    QW_REQUIRE_NGINX_RTMP();
    qwtest::NginxRtmp nginx;
    ASSERT_TRUE(nginx.start()) << nginx.log();
    struct Case {
        Bytes input;
        const char* message;
    };
    // 70,000 zero bytes with a header at the start, enough input that the sink gives up looking
    // for a frame boundary.
    Bytes noBoundaries(70000, 0);
    // A header whose length stays below 7 never completes a frame.
    for (size_t i = 0; i + 7 <= 7; i += 7)
        std::copy_n(Bytes{0xFF, 0xF1, 0x50, 0x80, 0x00, 0x1F, 0xFC}.begin(), 7, noBoundaries.begin());
    const Case cases[] = {
        {{'I', 'D', '3', 4, 0, 0, 0, 0}, "The AAC encoder produced an invalid frame."},
        {noBoundaries, "The AAC stream has no frame boundaries."},
    };
    for (const Case& c : cases) {
        // Each case connects a new sink to the same nginx under the same key; the sink from the
        // previous case has been destroyed by then.
        RtmpSink sink;
        ASSERT_TRUE(sink.connect(rtmpConfig(nginxUrl(nginx), "input-key"))) << sink.failureMessage().render();
        EXPECT_EQ(sink.send(reinterpret_cast<const char*>(c.input.data()), c.input.size()), 0u);
        EXPECT_EQ(sink.failureKind(), SinkFailureKind::WrongProtocol);
        EXPECT_EQ(sink.failureMessage().render(), c.message);
    }
}

// --- misbehaving servers ---

TEST(RtmpSink, HandshakeWithServersThatDoNotSpeakRtmp)
{
    struct Case {
        const char* name;
        // Runs on the server side of each accepted connection; the stop token lets the silent
        // handler be released.
        std::function<void(int, std::stop_token)> handler;
        SinkFailureKind kind;
        const char* message;
        // Short only for the silent server, which is given up after it; the others fail on what
        // they do, however late a loaded machine lets them do it.
        int64_t timeoutMs = 60000;
    };
    const Case cases[] = {
        {"answers in another protocol and closes",
         [](int fd, std::stop_token) { qwtest::writeAll(fd, "HTTP/1.0 400 Bad Request\r\n\r\n"); },
         SinkFailureKind::WrongProtocol, "The server did not speak RTMP version 3."},
        {"closes at once", [](int, std::stop_token) {}, SinkFailureKind::ConnectionLost,
         "The server closed the connection during the RTMP handshake. Check the server address and port."},
        {"never answers", [](int, std::stop_token stop) { qwtest::holdUntilStopped(stop); },
         SinkFailureKind::NoAnswer, "No RTMP handshake from the server. Check the server address and port.",
         300},
        {"drops after S0", [](int fd, std::stop_token) { qwtest::writeAll(fd, std::string(1, '\x03')); },
         SinkFailureKind::ConnectionLost, "Connection dropped during the RTMP handshake."},
    };
    for (const Case& c : cases) {
        qwtest::ScriptedServer server;
        ASSERT_TRUE(server.start(c.handler));
        RtmpSink sink;
        SinkConfig config = rtmpConfig("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live", "key");
        // The silent case uses 300 ms, so the sink gives up quickly with NoAnswer; the other cases
        // keep 60 seconds so that only their own behaviour can fail them.
        config.connectTimeoutMs = c.timeoutMs;
        EXPECT_FALSE(sink.connect(config)) << c.name;
        EXPECT_EQ(sink.failureKind(), c.kind) << c.name;
        EXPECT_EQ(sink.failureMessage().render(), c.message) << c.name;
        EXPECT_EQ(sink.state(), SinkState::Failed) << c.name;
        // Stopping the server releases the silent handler before the next case starts.
        server.stop();
    }
}

// One message with a type-0 header on chunk stream 3; the server announced a large chunk size.
std::string serverMessage(uint8_t type, const Bytes& payload, uint32_t streamId = 0)
{
    // A type-0 basic header for chunk stream 3, then a timestamp of zero. Callers change the first
    // byte to 2 for protocol-control messages.
    std::string out = {0x03, 0, 0, 0};
    // Three-byte big-endian payload length; for example, 300 bytes gives 00 01 2C.
    out += static_cast<char>(payload.size() >> 16);
    out += static_cast<char>(payload.size() >> 8);
    out += static_cast<char>(payload.size());
    out += static_cast<char>(type);
    // The stream id is little-endian, and only its low byte is set, so ids above 255 cannot be
    // expressed here.
    out += {static_cast<char>(streamId), 0, 0, 0};
    out.append(payload.begin(), payload.end());
    return out;
}

// An AMF0 command reply: the command name, the transaction id, then whatever values the caller
// appends.
Bytes answer(const std::string& name, double id, const std::function<void(Bytes&)>& values)
{
    Bytes out;
    amf0::writeString(out, name);
    amf0::writeNumber(out, id);
    values(out);
    return out;
}

// Plays the server side of the handshake; false when the client went away.
bool serverHandshake(int fd)
{
    // C0 and C1 together: one version byte plus 1536 bytes.
    std::string c0c1(1537, '\0');
    size_t got = 0;
    while (got < c0c1.size()) {
        const ssize_t n = ::recv(fd, c0c1.data() + got, c0c1.size() - got, 0);
        // A closed or failed socket before C1 is complete means the client went away.
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    // S0 is version 3 and S1 is 1536 filler bytes. C2 is never read here; later reads consume it
    // along with what follows.
    std::string s0s1s2(1 + 1536, '\x2A');
    s0s1s2[0] = 3;
    s0s1s2 += c0c1.substr(1);  // S2 echoes C1
    return qwtest::writeAll(fd, s0s1s2);
}

// Builds an onStatus-style reply. The transaction id is left out when id is empty. padding adds
// that many dummy properties before the optional code, so a large padding makes a long message.
Bytes status(const std::string& name, std::optional<double> id, const std::string& code, size_t padding = 0)
{
    Bytes b;
    amf0::writeString(b, name);
    if (id) amf0::writeNumber(b, *id);
    amf0::writeNull(b);
    amf0::writeObjectStart(b);
    for (size_t i = 0; i < padding; ++i) {
        amf0::writePropertyName(b, "x");
        amf0::writeNull(b);
    }
    if (!code.empty()) {
        amf0::writePropertyName(b, "code");
        amf0::writeString(b, code);
    }
    amf0::writeObjectEnd(b);
    return b;
}

std::string loginOk()
{
    // Transaction id 1 is the one the client's connect call is answered on.
    return serverMessage(20, answer("_result", 1, [](Bytes& b) {
                             amf0::writeNull(b);
                             amf0::writeNull(b);
                         }));
}

std::string createOk(double id = 4)
{
    // Answers createStream with stream id 1. Only transaction id 4 counts as the client's
    // createStream, as JudgesTheServersAnswers shows.
    return serverMessage(20, answer("_result", id, [](Bytes& b) {
                             amf0::writeNull(b);
                             amf0::writeNumber(b, 1);
                         }));
}

enum class AfterPublish { Hold, Close, Reset };

// A server that answers from a script: the login and createStream answers right after the
// handshake, the publish answers once "publish" has arrived, then holds, closes or resets.
qwtest::ScriptedServer::Handler rtmpScript(std::string early, std::string publishAnswers, AfterPublish after)
{
    // The lambda copies the strings, so the handler owns them on the server thread.
    return [=](int fd, std::stop_token stop) {
        if (!serverHandshake(fd)) return;
        std::string chunkSize = serverMessage(1, Bytes{0x01, 0x00, 0x00, 0x00});  // 16 MiB: one chunk each
        // Moves the message to chunk stream 2, where protocol-control messages go.
        chunkSize[0] = 0x02;
        qwtest::writeAll(fd, chunkSize + early);
        // Waits for the AMF0 string "live" (marker 2, length 4), which appears in the client's
        // publish command. Only then do the publish answers go out.
        qwtest::readUntil(fd, std::string("\x02\x00\x04live", 7));
        qwtest::writeAll(fd, publishAnswers);
        if (after == AfterPublish::Hold) {
            qwtest::holdUntilStopped(stop);
        } else if (after == AfterPublish::Reset) {
            // Wait until the client's kernel has every byte, so that the reset discards nothing.
            for (int pending = 1; ::ioctl(fd, SIOCOUTQ, &pending) == 0 && pending > 0;)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // SO_LINGER on with a zero timeout turns the later close of this socket into a reset
            // instead of an orderly shutdown.
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
    };
}

TEST(RtmpSink, JudgesTheServersAnswers)
{
    struct Case {
        const char* name;
        std::string early;
        std::string publish;
        AfterPublish after;
        SinkFailureKind kind;  // None: connected
        const char* message;
    };
    // The publish answer goes on message stream 1, the stream id that createOk hands out.
    const std::string started = serverMessage(20, status("onStatus", 0, "NetStream.Publish.Start"), 1);
    const Case cases[] = {
        {"onBWDone before the login answer",
         serverMessage(20, status("onBWDone", 0, "")) + loginOk() + createOk(), started, AfterPublish::Hold,
         SinkFailureKind::None, ""},
        {"onFCPublish without a transaction id while waiting for publish", loginOk() + createOk(),
         serverMessage(20, status("onFCPublish", std::nullopt, "NetStream.Publish.Start")) + started,
         AfterPublish::Hold, SinkFailureKind::None, ""},
        {"only transaction id 4 answers createStream",
         loginOk() + serverMessage(20, status("_error", 5, "")) + createOk(5) + createOk(4), started,
         AfterPublish::Hold, SinkFailureKind::None, ""},
        {"login refused without detail", serverMessage(20, status("_error", 1, "")), "", AfterPublish::Close,
         SinkFailureKind::CredentialsRejected, "The server refused the connection."},
        {"login refused with a code",
         serverMessage(20, status("_error", 1, "NetConnection.Connect.Rejected")), "", AfterPublish::Close,
         SinkFailureKind::CredentialsRejected,
         "The server refused the connection (NetConnection.Connect.Rejected)."},
        {"unexpected login answer", serverMessage(20, status("hello", 1, "")), "", AfterPublish::Close,
         SinkFailureKind::WrongProtocol, "Unexpected answer from the server to the login."},
        {"createStream refused", loginOk() + serverMessage(20, status("_error", 4, "")), "",
         AfterPublish::Close, SinkFailureKind::WrongProtocol, "The server refused to create the stream."},
        {"publish denied", loginOk() + createOk(),
         serverMessage(20, status("onStatus", 0, "NetStream.Publish.Denied"), 1), AfterPublish::Hold,
         SinkFailureKind::Busy,
         "The server refused the stream (is another stream already live with this key?). "
         "[NetStream.Publish.Denied]"},
        {"closed right after publish", loginOk() + createOk(), "", AfterPublish::Close,
         SinkFailureKind::CredentialsRejected, "The server refused the stream. Check the stream key."},
        // The server resets the connection right after a long answer. Mostly the reset is there before
        // the client sends its metadata; on a busy machine it may come just after, and then the first
        // audio finds it (see below). Either way the connection counts as lost.
        {"metadata cannot be sent", loginOk() + createOk(),
         serverMessage(20, status("onStatus", 0, "NetStream.Publish.Start", 150000), 1), AfterPublish::Reset,
         SinkFailureKind::ConnectionLost, "Connection to the server was lost."},
    };
    qwtest::TempDir dir;
    const Bytes aac = qwtest::makeAdtsAac(dir.path(), 1.0, 44100, 2);
    for (const Case& c : cases) {
        qwtest::ScriptedServer server;
        ASSERT_TRUE(server.start(rtmpScript(c.early, c.publish, c.after)));
        RtmpSink sink;
        bool surfacedLater = false;
        bool connected =
            sink.connect(rtmpConfig("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/app", "k"));
        // Here the reset arrived after connect had already succeeded, so audio is sent until a
        // send returns 0 or the sink drops the connection. The 20-second limit only guards against
        // a hang.
        if (connected && c.after == AfterPublish::Reset) {
            // audio until a send meets the reset (bounded only against a hang)
            const auto frames = adtsFrames(aac);
            qwtest::waitUntil(
                [&] {
                    for (const auto& [at, size] : frames)
                        if (sink.send(reinterpret_cast<const char*>(aac.data() + at), size) == 0) return true;
                    return !sink.isConnected();
                },
                std::chrono::seconds(20));
            connected = sink.isConnected();
            // A reset found while sending is reported with its own message, not the one in the
            // case table.
            surfacedLater = true;
        }
        // The sink should be connected exactly when the case expects no failure.
        EXPECT_EQ(connected, c.kind == SinkFailureKind::None)
            << c.name << ": " << sink.failureMessage().render();
        EXPECT_EQ(sink.failureKind(), c.kind) << c.name;
        if (surfacedLater)
            EXPECT_EQ(sink.failureMessage().render(), "The server closed the connection right after publishing. "
                                                      "This usually means the stream key is wrong.")
                << c.name;
        else
            EXPECT_EQ(sink.failureMessage().render(), c.message) << c.name;
        sink.disconnect();
        server.stop();
    }
}

TEST(RtmpSink, AnswersPingsWhileWaitingForThePublishAnswer)
{
    // Ping requests of user-control event 6: the first has no timestamp, the second a 4-byte one.
    // Both moved to chunk stream 2.
    std::string ping2 = serverMessage(4, Bytes{0x00, 0x06});  // a short ping request
    std::string ping6 = serverMessage(4, Bytes{0x00, 0x06, 1, 2, 3, 4});
    ping2[0] = ping6[0] = 0x02;
    qwtest::ScriptedServer server;
    ASSERT_TRUE(server.start(
        rtmpScript(loginOk() + createOk(),
                   ping2 + ping6 + serverMessage(20, status("onStatus", 0, "NetStream.Publish.Start"), 1),
                   AfterPublish::Hold)));
    RtmpSink sink;
    ASSERT_TRUE(sink.connect(rtmpConfig("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/app", "k")))
        << sink.failureMessage().render();
    // Both pings, the short one included, must have been answered by the time connect returns.
    EXPECT_EQ(sink.pingsAnswered(), 2u);
    sink.disconnect();
    server.stop();
}

TEST(RtmpSink, AcknowledgesWhatItReceivedOnceATenthOfTheWindowHasArrived)
{
    struct Case {
        const char* name;
        // A tenth of the default window is 250,000 bytes, which this exchange never reaches, so no
        // Acknowledgement is expected. A window of 1000 needs only 100 bytes.
        std::optional<uint32_t> window;  // none: the default window of 2,500,000 bytes
        bool acknowledged;
    };
    const Case cases[] = {{"window of 1000 bytes", 1000u, true}, {"default window", std::nullopt, false}};
    // the type-0 header of an Acknowledgement on chunk stream 2
    const std::string ackHeader("\x02\0\0\0\0\0\x04\x03\0\0\0\0", 12);
    for (const Case& c : cases) {
        std::string early;
        if (c.window) {
            Bytes size;
            rtmp::appendU32(size, *c.window);
            // A Window Acknowledgement Size message (type 5), sent before the login answer.
            early = serverMessage(5, size);
            early[0] = 0x02;
        }
        early += loginOk() + createOk();
        // after the publish answer: 300 bytes the client must count, then a ping whose answer shows
        // that the client has read everything before it
        std::string filler = serverMessage(18, Bytes(300, 0x55), 1);
        std::string ping = serverMessage(4, Bytes{0x00, 0x06, 0, 0, 0, 1});
        ping[0] = 0x02;
        const std::string publishAnswers =
            serverMessage(20, status("onStatus", 0, "NetStream.Publish.Start"), 1) + filler + ping;
        // The handler runs on the server thread and is copied into the server, so the client bytes
        // are passed back through shared pointers and guarded by the mutex.
        auto fromClient = std::make_shared<std::string>();
        auto mutex = std::make_shared<std::mutex>();
        qwtest::ScriptedServer server;
        ASSERT_TRUE(server.start([=](int fd, std::stop_token) {
            if (!serverHandshake(fd)) return;
            std::string chunkSize = serverMessage(1, Bytes{0x01, 0x00, 0x00, 0x00});
            chunkSize[0] = 0x02;
            qwtest::writeAll(fd, chunkSize + early);
            std::string seen = qwtest::readUntil(fd, std::string("\x02\x00\x04live", 7));
            qwtest::writeAll(fd, publishAnswers);
            // An empty terminator reads until the client closes the connection, so seen holds
            // everything the client sent.
            seen += qwtest::readUntil(fd, {});  // everything until the client goes
            std::lock_guard lock(*mutex);
            *fromClient = seen;
        }));
        RtmpSink sink;
        ASSERT_TRUE(
            sink.connect(rtmpConfig("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/app", "k")))
            << c.name << ": " << sink.failureMessage().render();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // tick lets the sink read incoming data. The ping answer shows that the filler before it
        // has been counted. The loop gives up after 20 seconds.
        while (sink.pingsAnswered() < 1 && std::chrono::steady_clock::now() < deadline) {
            sink.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(sink.pingsAnswered(), 1u) << c.name;
        // Disconnecting lets the server's final read return, so fromClient is complete before it
        // is read.
        sink.disconnect();
        server.stop();
        std::lock_guard lock(*mutex);
        const size_t at = fromClient->find(ackHeader);
        EXPECT_EQ(at != std::string::npos, c.acknowledged) << c.name;
        // The 4-byte count after the header is read only when it is fully present. It must exceed
        // the 300 filler bytes, since the earlier replies were counted too.
        if (at != std::string::npos && at + ackHeader.size() + 4 <= fromClient->size()) {
            const auto* value = reinterpret_cast<const uint8_t*>(fromClient->data() + at + ackHeader.size());
            EXPECT_GT(rtmp::readU32(value), 300u) << c.name << ": the count covers what the server sent";
        }
    }
}

}  // namespace
}  // namespace kestrelux
