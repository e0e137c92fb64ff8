/*
 * Publishes audio, and optionally video, to an RTMP server over one connection. connect() runs its
 * steps in order, blocking under the connection's timeouts: TCP and optional TLS, the version 3
 * handshake, a larger outgoing chunk size, then connect, createStream and publish, each waiting
 * for its answer, and finally the metadata. After that, tick() polls incoming messages without
 * blocking before pumping media; polling answers pings, acknowledges received bytes and fails the
 * sink when the server stops the stream. Incoming bytes pass through the shared m_reader in both
 * phases, and the stream key is masked in every logged payload.
 */
#include "output/rtmpsink.h"

#include "config/rtmpservice.h"
#include "engine/debuglog.h"
#include "output/amf0.h"
#include "output/flvtags.h"
#include "output/httptext.h"
#include "output/rtmpcommands.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>

namespace kestrelux {
namespace {

// Announced to the server right after the handshake; outgoing chunks use this size from then on.
constexpr uint32_t kChunkSizeOut = 4096;
// Acknowledgement window in use until the server sends its own Window Acknowledgement Size.
constexpr uint32_t kDefaultAckWindow = 2500000;
constexpr size_t kReadBytes = 4096;
constexpr int kMaxReadsPerPoll = 16;    // 64 KB: more waits for the next poll, audio goes first
constexpr int kMaxLoginMessages = 256;  // from the server between "connect" and the answer to publish
// How long after publish a lost connection is blamed on the stream key.
constexpr int64_t kKeyHintWindowMs = 10000;
constexpr size_t kLoggedPayloadBytes = 160;
constexpr size_t kLoggedBinaryBytes = 96;
constexpr uint16_t kPingRequest = 6;
constexpr uint16_t kPingResponse = 7;

int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Formats at most limit bytes; each formatted byte fits the 8-char buffer for both formats used
// here.
std::string hexBytes(const uint8_t* data, size_t length, size_t limit, const char* format)
{
    std::string out;
    char buffer[8];
    for (size_t i = 0; i < std::min(length, limit); ++i) {
        std::snprintf(buffer, sizeof buffer, format, data[i]);
        out += buffer;
    }
    return out;
}

// A sequence header, or a message that is neither audio nor video: worth a log line.
bool worthLogging(uint8_t type, const std::vector<uint8_t>& payload)
{
    return (type != rtmp::kAudio && type != rtmp::kVideo) || (payload.size() > 1 && payload[1] == 0);
}

}  // namespace

// https and rtmps targets are described as encrypted. The name comes from the service table for
// the host.
Message describeRtmpTarget(const SinkConfig& config)
{
    const std::string& scheme = config.address.scheme;
    const Message name = rtmpServiceName(rtmpServiceForHost(config.address.host));
    if (scheme == "https" || scheme == "rtmps")
        return Message(KX_MSG("%1 (%2, encrypted)"), {name, config.address.host});
    return Message(KX_MSG("%1 (%2)"), {name, config.address.host});
}

// The default clock counts steady-clock nanoseconds.
RtmpSink::RtmpSink() : RtmpSink(steadyNanoseconds) {}

// The video frame holder is made once here; connect() does not replace it.
RtmpSink::RtmpSink(Clock clock) : m_clock(std::move(clock)), m_video(std::make_shared<VideoFrame>()) {}

RtmpSink::~RtmpSink()
{
    // Closes the connection and empties the buffered state before the members are destroyed.
    disconnect();
}

std::string RtmpSink::maskKey(std::string text) const
{
    const std::string& key = m_config.streamKey;
    // An empty key would match at every position, so the text is returned unchanged.
    if (key.empty()) return text;
    // Each match is replaced by as many '*' as the key has characters, and the search resumes
    // behind the replacement, so a key is never matched inside its own stars.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size()))
        text.replace(at, key.size(), std::string(key.size(), '*'));
    return text;
}

void RtmpSink::failWith(SinkFailureKind kind, Message message)
{
    DebugLog::write(kTag, "FAIL " + message.render());
    fail(kind, std::move(message));
}

Message RtmpSink::lostConnectionMessage() const
{
    // Connected and within 10 s of publish gives the hint about a wrong key; otherwise the plain
    // lost-connection message.
    if (m_state == SinkState::Connected && msSincePublish() < kKeyHintWindowMs)
        return Message(
            KX_MSG("The server closed the connection right after publishing. This usually means the "
                   "stream key is wrong."));
    return Message(KX_MSG("Connection to the server was lost."));
}

bool RtmpSink::connect(const SinkConfig& config)
{
    // Drops any previous connection; the lines below reset every per-connection counter and queue,
    // so a reconnect starts from zero.
    disconnect();
    m_config = config;
    const ServerAddress& address = m_config.address;
    m_typeName = rtmpServiceForHost(address.host).name.c_str();

    beginConnect(m_config.connectTimeoutMs);
    m_chunkSizeOut = rtmp::kDefaultChunkSize;
    m_reader.reset();
    m_bytesReceived = 0;
    m_loginMessages = 0;
    m_lastAckBytes = 0;
    m_ackWindow = kDefaultAckWindow;
    m_pingsAnswered = 0;
    m_outbound.clear();
    m_messageStreamId = 0;
    resetMedia();
    // A sample rate of 0 means 44100 Hz, and any channel count but 1 means two channels.
    m_sampleRate = m_config.sampleRateHz == 0 ? 44100 : m_config.sampleRateHz;
    m_channels = m_config.channels == 1 ? 1 : 2;

    // The key is registered with the log before any line could contain it.
    if (!m_config.streamKey.empty()) DebugLog::registerSecret(m_config.streamKey);
    DebugLog::write(kTag, "CONNECT " + address.scheme + "://" + address.urlHost() + ":" +
                              std::to_string(address.port) + address.path +
                              (m_config.withVideo ? " (audio+video)" : " (audio)"));

    // An empty key fails before any network traffic.
    if (m_config.streamKey.empty()) {
        failWith(SinkFailureKind::CredentialsRejected, Message(KX_MSG("No stream key is set.")));
        return false;
    }
    SinkFailureKind kind = SinkFailureKind::None;
    Message error;
    // On failure, the connection supplies the failure kind and message that are reported.
    if (!m_connection.connect(address.host, address.port, m_config.connectTimeoutMs, kind, error)) {
        failWith(kind, error);
        return false;
    }
    m_connection.setTimeouts(m_config.sendTimeoutMs, m_config.connectTimeoutMs);
    m_connection.setNoDelay(true);
    // TLS follows only for secure schemes, and its description is logged with the host.
    if (isSecureScheme(address.scheme)) {
        Message info;
        if (!m_connection.startTls(address.host, kind, info)) {
            failWith(kind, info);
            return false;
        }
        DebugLog::write(kTag, info.render() + " with " + address.host);
    }
    if (!handshake()) return false;

    // SetChunkSize is sent at the default chunk size; only then does m_chunkSizeOut switch, so no
    // chunk is cut at 4096 before the server has read the announcement. The payload is 4096 in
    // big-endian order.
    sendMessage(rtmp::kControlStream, rtmp::kSetChunkSize, 0, 0, {0x00, 0x00, 0x10, 0x00});
    m_chunkSizeOut = kChunkSizeOut;

    // Each step fails the sink itself before returning false, so connect only has to stop.
    if (!connectApplication() || !createStream() || !publish()) return false;

    // Recorded before the metadata, so the wrong-key hint window starts at publish.
    m_publishTime = m_clock();
    if (!sendMetadata()) return false;
    // With video, the shared keyframeRequested flag is raised before any media flows.
    if (m_config.withVideo) m_video->keyframeRequested.exchange(true);
    markConnected();
    return true;
}

void RtmpSink::disconnect()
{
    // The base disconnect runs first; then the reader, the chunk stream state and the media queues
    // are emptied.
    StreamSinkBase::disconnect();
    m_reader.reset();
    m_outbound.clear();
    m_adts.clear();
    m_audioQueue.clear();
    m_videoQueue.clear();
    m_aacFrames = 0;
}

Message RtmpSink::connectingMessage(const SinkConfig& config) const
{
    return Message(KX_MSG("Connecting to %1"), {describeRtmpTarget(config)});
}

bool RtmpSink::updateTitle(const SinkConfig&, const StreamMetadata&, Message& error)
{
    // Always refused; the error message says where titles appear instead.
    error = Message(KX_MSG("live titles do not go over RTMP; they appear on the video"));
    return false;
}

void RtmpSink::tick()
{
    if (m_state != SinkState::Connected) return;
    pollIncoming();
    // pumpMedia is skipped when polling has failed the sink.
    if (m_state == SinkState::Connected) pumpMedia();
}

// --- transport ---

bool RtmpSink::sendRaw(const uint8_t* data, size_t length)
{
    return sendAll(m_connection, data, length);
}

bool RtmpSink::handshake()
{
    // The clock's low 32 bits seed the C0+C1 packet.
    const auto seed = static_cast<uint32_t>(m_clock());
    const std::vector<uint8_t> c0c1 = rtmp::handshakeC0C1(seed);
    const Message dropped(KX_MSG("Connection dropped during the RTMP handshake."));
    if (!sendRaw(c0c1.data(), c0c1.size())) {
        failWith(SinkFailureKind::ConnectionLost, dropped);
        return false;
    }
    DebugLog::write(kTag, "handshake: C0+C1 sent, waiting for the server");

    // S0 alone first: a server of another protocol is recognised by its first byte, even when it
    // closes right after a short answer.
    std::vector<uint8_t> s0s1(1 + rtmp::kHandshakeBytes);
    size_t bytesRead = 0;
    // Fills length bytes across as many receives as needed. bytesRead spans all calls, so a
    // failure can tell whether anything arrived, and m_bytesReceived feeds the acknowledgements.
    const auto receiveInto = [&](uint8_t* buffer, size_t length) {
        size_t done = 0;
        while (done < length) {
            const int64_t got = m_connection.receive(buffer + done, length - done);
            if (got < 1) {
                handshakeFailure(bytesRead, got);
                return false;
            }
            done += static_cast<size_t>(got);
            bytesRead += static_cast<size_t>(got);
            m_bytesReceived += static_cast<uint64_t>(got);
        }
        return true;
    };
    if (!receiveInto(s0s1.data(), 1)) return false;
    // S0 must be exactly version 3; otherwise the handshake fails as WrongProtocol without reading
    // S1.
    if (s0s1[0] != rtmp::kVersion) {
        failWith(SinkFailureKind::WrongProtocol, Message(KX_MSG("The server did not speak RTMP version 3.")));
        return false;
    }
    if (!receiveInto(s0s1.data() + 1, rtmp::kHandshakeBytes)) return false;
    // C2 is built from S1 and C1, each taken without its leading version byte.
    const std::vector<uint8_t> c2 = rtmp::handshakeC2(s0s1.data() + 1, c0c1.data() + 1);
    if (!sendRaw(c2.data(), c2.size())) {
        failWith(SinkFailureKind::ConnectionLost, dropped);
        return false;
    }
    std::vector<uint8_t> s2(rtmp::kHandshakeBytes);
    // S2 is read to finish the handshake; its contents are not checked.
    if (!receiveInto(s2.data(), s2.size())) return false;
    DebugLog::write(kTag, "handshake: ok");
    return true;
}

void RtmpSink::handshakeFailure(size_t bytesRead, int64_t receiveResult)
{
    char line[96];
    std::snprintf(line, sizeof line, "handshake: stopped after %zu byte(s), recv=%lld", bytesRead,
                  static_cast<long long>(receiveResult));
    DebugLog::write(kTag, line);
    // Some bytes then silence means dropped. Nothing received with a closed or failed receive
    // means closed. Nothing received with a timeout means no answer.
    if (bytesRead > 0)
        failWith(SinkFailureKind::ConnectionLost,
                 Message(KX_MSG("Connection dropped during the RTMP handshake.")));
    else if (receiveResult != NetConnection::kTimedOut)
        failWith(
            SinkFailureKind::ConnectionLost,
            Message(KX_MSG("The server closed the connection during the RTMP handshake. Check the server "
                           "address and port.")));
    else
        failWith(SinkFailureKind::NoAnswer,
                 Message(KX_MSG("No RTMP handshake from the server. Check the server address and port.")));
}

bool RtmpSink::sendMessage(uint32_t csid, uint8_t type, int32_t messageStreamId, uint32_t timestamp,
                           const std::vector<uint8_t>& payload)
{
    m_out.clear();
    // m_out is reused. The reserve allows 5 header bytes per extra chunk plus 21 for the first
    // header: e.g. 10000 bytes at 4096 gives 10000 + 10 + 21.
    m_out.reserve(payload.size() + payload.size() / m_chunkSizeOut * 5 + 21);
    rtmp::packMessage(m_out, csid, type, messageStreamId, timestamp, payload.data(), payload.size(),
                      m_chunkSizeOut);
    // A failed send is only returned, and the caller chooses the failure message.
    const bool sent = sendRaw(m_out.data(), m_out.size());
    if (DebugLog::isEnabled() && worthLogging(type, payload)) {
        char head[80];
        std::snprintf(head, sizeof head, "SENT csid=%u type=%u ts=%u len=%zu: ", csid, type, timestamp,
                      payload.size());
        // The payload is masked before logging, since commands carry the stream key.
        const std::string masked = maskKey(std::string(payload.begin(), payload.end()));
        DebugLog::write(kTag, head + hexBytes(reinterpret_cast<const uint8_t*>(masked.data()), masked.size(),
                                              kLoggedPayloadBytes, "%02X "));
    }
    return sent;
}

// Unlike sendMessage, a failed send fails the sink here, with the wrong-key hint when within 10 s
// of publish.
bool RtmpSink::sendMediaMessage(uint8_t type, uint32_t timestamp, const std::vector<uint8_t>& body)
{
    // The entry for the media chunk stream lives on between calls and is emptied on connect and
    // disconnect; packMediaMessage receives it with every message.
    OutboundChunkStream& stream = m_outbound[rtmp::kMediaStream];
    m_out.clear();
    m_out.reserve(body.size() + body.size() / m_chunkSizeOut * 5 + 21);
    rtmp::packMediaMessage(m_out, stream, type, m_messageStreamId, timestamp, body.data(), body.size(),
                           m_chunkSizeOut);
    if (!sendRaw(m_out.data(), m_out.size())) {
        failWith(SinkFailureKind::ConnectionLost, lostConnectionMessage());
        return false;
    }
    // Only data messages and sequence headers are logged, together with the fmt of the first chunk
    // header.
    if (DebugLog::isEnabled() && (type == rtmp::kData || (body.size() > 1 && body[1] == 0))) {
        const unsigned fmt = m_out.empty() ? 0 : m_out[0] >> 6;
        char head[96];
        std::snprintf(head, sizeof head, "SENT csid=%u fmt=%u type=%u ts=%u len=%zu: ", rtmp::kMediaStream,
                      fmt, type, timestamp, body.size());
        DebugLog::write(kTag, head + hexBytes(body.data(), body.size(), kLoggedPayloadBytes, "%02X "));
    }
    return true;
}

// Blocks on receive until m_reader yields a whole message; used during the login, where waiting is
// expected.
bool RtmpSink::readMessage(uint8_t& type, std::vector<uint8_t>& payload)
{
    for (;;) {
        switch (m_reader.next(type, payload)) {
        case RtmpChunkReader::Status::Message:
            return true;
        case RtmpChunkReader::Status::Failed:
            failWith(SinkFailureKind::WrongProtocol, m_reader.error());
            return false;
        case RtmpChunkReader::Status::NeedMore:
            break;
        }
        uint8_t buffer[kReadBytes];
        // Receives up to 4096 bytes at a time; a result below 1 counts as a lost connection.
        const int64_t got = m_connection.receive(buffer, sizeof buffer);
        if (got < 1) {
            failWith(SinkFailureKind::ConnectionLost, Message(KX_MSG("Connection to the server was lost.")));
            return false;
        }
        m_bytesReceived += static_cast<uint64_t>(got);
        m_reader.feed(buffer, static_cast<size_t>(got));
    }
}

// Takes only what has arrived: a server that sends slowly never holds up the audio.
void RtmpSink::pollIncoming()
{
    // the login may have read the first of these messages already
    for (int reads = 0; m_state == SinkState::Connected; ++reads) {
        uint8_t type = 0;
        std::vector<uint8_t> payload;
        for (;;) {
            const RtmpChunkReader::Status status = m_reader.next(type, payload);
            if (status == RtmpChunkReader::Status::NeedMore) break;
            if (status == RtmpChunkReader::Status::Failed) {
                failWith(SinkFailureKind::WrongProtocol, m_reader.error());
                return;
            }
            // handleMessage returns false only after failing the sink, so the poll ends at once.
            if (!handleMessage(type, payload)) return;
        }
        // The check sits after the drain, so the bytes of the last read are still parsed: at most
        // 16 receives of 4096 bytes per poll.
        if (reads == kMaxReadsPerPoll) break;
        // When available() reports 0 or less, the poll ends without a receive.
        const int64_t ready = m_connection.available();
        if (ready <= 0) break;
        uint8_t buffer[kReadBytes];
        const int64_t got =
            m_connection.receive(buffer, static_cast<size_t>(std::min<int64_t>(ready, sizeof buffer)));
        if (got < 1) {
            failWith(SinkFailureKind::ConnectionLost, lostConnectionMessage());
            return;
        }
        m_bytesReceived += static_cast<uint64_t>(got);
        m_reader.feed(buffer, static_cast<size_t>(got));
    }

    // An acknowledgement goes out once more than a tenth of the window has arrived since the last
    // one; with 2500000, that is after more than 250000 bytes. The count is sent truncated to 32
    // bits.
    if (m_state == SinkState::Connected && m_ackWindow != 0 &&
        m_bytesReceived - m_lastAckBytes > m_ackWindow / 10) {
        std::vector<uint8_t> ack;
        rtmp::appendU32(ack, static_cast<uint32_t>(m_bytesReceived));
        sendMessage(rtmp::kControlStream, rtmp::kAcknowledgement, 0, 0, ack);
        m_lastAckBytes = m_bytesReceived;
    }
}

bool RtmpSink::handleMessage(uint8_t type, const std::vector<uint8_t>& payload)
{
    if (DebugLog::isEnabled()) {
        char head[48];
        std::snprintf(head, sizeof head, "RECV type=%u len=%zu:", type, payload.size());
        std::string line = head;
        if (type == rtmp::kCommand) {
            std::string text(payload.size(), '.');
            for (size_t i = 0; i < payload.size(); ++i)
                if (payload[i] >= 32 && payload[i] <= 126) text[i] = static_cast<char>(payload[i]);
            line += maskKey(text);
        } else {
            line += hexBytes(payload.data(), payload.size(), kLoggedBinaryBytes, " %02X");
        }
        DebugLog::write(kTag, line);
    }
    switch (type) {
    case rtmp::kSetChunkSize:
        // The top bit is masked off, and setChunkSize ignores a value of 0.
        if (payload.size() >= 4) m_reader.setChunkSize(rtmp::readU32(payload.data()) & 0x7FFFFFFF);
        return true;
    case rtmp::kUserControl:
        // Only ping requests are answered; other user control events are ignored.
        if (payload.size() >= 2 && rtmp::readU16(payload.data()) == kPingRequest) {
            std::vector<uint8_t> pong;
            rtmp::appendU16(pong, kPingResponse);
            // The pong echoes the ping's 4 bytes, or 4 zero bytes when the ping is short.
            if (payload.size() >= 6)
                pong.insert(pong.end(), payload.begin() + 2, payload.begin() + 6);
            else
                pong.insert(pong.end(), 4, 0);
            sendMessage(rtmp::kControlStream, rtmp::kUserControl, 0, 0, pong);
            ++m_pingsAnswered;
        }
        return true;
    case rtmp::kWindowAckSize:
        // A window of 0 is ignored and the previous window kept.
        if (payload.size() >= 4 && rtmp::readU32(payload.data()) != 0)
            m_ackWindow = rtmp::readU32(payload.data());
        return true;
    case rtmp::kCommand:
        // Ends the sink only when the command is a status that stops the stream; returning false
        // then stops the caller's poll.
        if (m_state == SinkState::Connected) {
            if (auto stopped = rtmpStreamStoppedMessage(payload)) {
                failWith(SinkFailureKind::ConnectionLost, std::move(*stopped));
                return false;
            }
        }
        return true;
    default:
        return true;
    }
}

// --- commands ---

bool RtmpSink::sendCommand(const char* name, int transactionId, const std::optional<std::string>& argument)
{
    return sendMessage(rtmp::kCommandStream, rtmp::kCommand, 0, 0,
                       rtmpCommand(name, transactionId, argument));
}

bool RtmpSink::readCommand(std::vector<uint8_t>& payload)
{
    // m_loginMessages is reset only in connect(), so the cap covers connect, createStream and
    // publish together.
    for (;;) {
        // A server that answers with anything but the answer, forever, ends the login.
        if (++m_loginMessages > kMaxLoginMessages) {
            failWith(
                SinkFailureKind::WrongProtocol,
                Message(KX_MSG("The server sent more than %1 messages without finishing the RTMP login."),
                        {std::to_string(kMaxLoginMessages)}));
            return false;
        }
        uint8_t type = 0;
        if (!readMessage(type, payload)) return false;
        switch (type) {
        case rtmp::kCommand:
            return true;
        case rtmp::kSetChunkSize:
        case rtmp::kUserControl:
        case rtmp::kWindowAckSize:
        case rtmp::kSetPeerBandwidth:
            // Control messages are acted on as they arrive; any other non-command type is dropped.
            handleMessage(type, payload);
            break;
        default:
            break;
        }
    }
}

bool RtmpSink::connectApplication()
{
    const std::string& host = m_config.address.host;
    const std::string tcUrl = rtmpTcUrl(m_config.address);
    if (!sendMessage(rtmp::kCommandStream, rtmp::kCommand, 0, 0,
                     rtmpConnectCommand(rtmpApplicationName(m_config.address.path), tcUrl))) {
        failWith(SinkFailureKind::ConnectionLost,
                 Message(KX_MSG("Connection dropped while logging in to %1."),
                         {rtmpServerName(host, Capitalised::No)}));
        return false;
    }
    for (;;) {
        std::vector<uint8_t> payload;
        if (!readCommand(payload)) return false;
        RtmpCommand command = parseRtmpCommand(payload);
        // A reply without a name or transaction id ends the login as WrongProtocol.
        if (!command.hasName || !command.hasTransactionId) {
            failWith(SinkFailureKind::WrongProtocol,
                     Message(KX_MSG("The server did not answer the RTMP login correctly.")));
            return false;
        }
        // onBWDone is skipped, and a _result counts as success whatever its transaction id.
        if (command.name == "onBWDone") continue;
        if (command.name == "_result") return true;
        if (command.name == "_error") {
            std::string code, description;
            readCommandStatus(command, code, description);
            // The description is preferred; the code is used when the description is empty.
            const std::string& detail = description.empty() ? code : description;
            if (!detail.empty())
                failWith(SinkFailureKind::CredentialsRejected,
                         Message(KX_MSG("%1 refused the connection (%2)."),
                                 {rtmpServerName(host, Capitalised::Yes), detail}));
            else
                failWith(
                    SinkFailureKind::CredentialsRejected,
                    Message(KX_MSG("%1 refused the connection."), {rtmpServerName(host, Capitalised::Yes)}));
            return false;
        }
        // Any other command name ends the login.
        failWith(SinkFailureKind::WrongProtocol, Message(KX_MSG("Unexpected answer from %1 to the login."),
                                                         {rtmpServerName(host, Capitalised::No)}));
        return false;
    }
}

bool RtmpSink::createStream()
{
    const std::string& key = m_config.streamKey;
    if (!sendCommand("releaseStream", kRtmpReleaseStream, key)) {
        failWith(SinkFailureKind::ConnectionLost,
                 Message(KX_MSG("Connection dropped while releasing the stream.")));
        return false;
    }
    if (!sendCommand("FCPublish", kRtmpFcPublish, key)) {
        failWith(SinkFailureKind::ConnectionLost,
                 Message(KX_MSG("Connection dropped while publishing (FCPublish).")));
        return false;
    }
    if (!sendCommand("createStream", kRtmpCreateStream)) {
        failWith(SinkFailureKind::ConnectionLost,
                 Message(KX_MSG("Connection dropped while creating the stream.")));
        return false;
    }
    if (!sendCommand("_checkbw", kRtmpCheckBandwidth)) {
        failWith(SinkFailureKind::ConnectionLost,
                 Message(KX_MSG("Connection dropped while checking bandwidth.")));
        return false;
    }
    // The four commands go out without waiting. Answers to the others, and any message lacking a
    // name or id, are skipped until one arrives with createStream's transaction id 4.
    for (;;) {
        std::vector<uint8_t> payload;
        if (!readCommand(payload)) return false;
        RtmpCommand command = parseRtmpCommand(payload);
        if (!command.hasName || !command.hasTransactionId || command.transactionId != kRtmpCreateStream)
            continue;
        if (command.name == "_error") {
            failWith(SinkFailureKind::WrongProtocol,
                     Message(KX_MSG("The server refused to create the stream.")));
            return false;
        }
        if (command.name == "_result") {
            const uint8_t* cursor = command.rest;
            double streamId = 0;
            // The answer holds the name, the id, a command object and then the stream id as a
            // number.
            if (!amf0::skipValue(cursor, command.end) || !amf0::readNumber(cursor, command.end, streamId)) {
                failWith(SinkFailureKind::WrongProtocol,
                         Message(KX_MSG("The server did not answer createStream correctly.")));
                return false;
            }
            // an id that no int32 holds would be undefined behaviour to convert
            if (!std::isfinite(streamId) || streamId < 0 || streamId > INT32_MAX ||
                streamId != std::floor(streamId)) {
                failWith(SinkFailureKind::WrongProtocol,
                         Message(KX_MSG("The server answered createStream with an unusable stream id.")));
                return false;
            }
            m_messageStreamId = static_cast<int32_t>(streamId);
            return true;
        }
    }
}

bool RtmpSink::publish()
{
    const std::string& host = m_config.address.host;
    // publish is sent on the message stream that createStream returned.
    if (!sendMessage(rtmp::kCommandStream, rtmp::kCommand, m_messageStreamId, 0,
                     rtmpPublishCommand(m_config.streamKey))) {
        failWith(SinkFailureKind::ConnectionLost,
                 Message(KX_MSG("Connection dropped while publishing to %1."),
                         {rtmpServerName(host, Capitalised::No)}));
        return false;
    }
    const Message unreadable(KX_MSG("The server did not answer publish correctly."));
    for (;;) {
        std::vector<uint8_t> payload;
        if (!readCommand(payload)) {
            // A server that hangs up instead of answering publish usually did not like the key.
            if (m_failureKind != SinkFailureKind::ConnectionLost) return false;
            if (isMixcloudHost(host))
                failWith(
                    SinkFailureKind::CredentialsRejected,
                    Message(KX_MSG("Mixcloud refused the stream. Check the stream key (and that you have "
                                   "Mixcloud Pro).")));
            else
                failWith(SinkFailureKind::CredentialsRejected,
                         Message(KX_MSG("%1 refused the stream. Check the stream key."),
                                 {rtmpServerName(host, Capitalised::Yes)}));
            return false;
        }
        RtmpCommand command = parseRtmpCommand(payload);
        // A reply with no readable name ends publish as WrongProtocol.
        if (!command.hasName) {
            failWith(SinkFailureKind::WrongProtocol, unreadable);
            return false;
        }
        if (command.name != "onStatus" && command.name != "_error")
            continue;  // onBWDone, onFCPublish (sent without a transaction id by some servers), ...
        std::string code, description;
        // A status reply must carry a transaction id and a readable info object.
        if (!command.hasTransactionId || !readCommandStatus(command, code, description)) {
            failWith(SinkFailureKind::WrongProtocol, unreadable);
            return false;
        }
        if (code == "NetStream.Publish.Start") return true;
        if (code == "NetStream.Publish.BadName") {
            failWith(SinkFailureKind::CredentialsRejected,
                     Message(KX_MSG("%1 refused the stream key. Check the key in the server settings."),
                             {rtmpServerName(host, Capitalised::Yes)}));
            return false;
        }
        // Any other status code is taken as the server being busy; e.g. a code
        // NetStream.Publish.Denied gives the busy message with "[NetStream.Publish.Denied]"
        // appended.
        Message base =
            isMixcloudHost(host)
                ? Message(KX_MSG("Mixcloud refused the stream (no Mixcloud Pro, or another stream is "
                                 "already live?)."))
                : Message(KX_MSG("%1 refused the stream (is another stream already live with this key?)."),
                          {rtmpServerName(host, Capitalised::Yes)});
        if (!code.empty())
            failWith(SinkFailureKind::Busy, Message(KX_MSG("%1 [%2]"), {base, code}));
        else
            failWith(SinkFailureKind::Busy, std::move(base));
        return false;
    }
}

}  // namespace kestrelux
