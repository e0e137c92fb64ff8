/*
 * Streams audio to a Shoutcast 2 server in framed messages. Each frame has a sync byte, a zero
 * byte, a 16-bit type, a 16-bit length, the payload and a closing zero byte. connect runs a cipher
 * request, then the login, then setup, which negotiates the payload size and starts the stream.
 * send first sends the pending station logo and any pending title, then sends the audio cut into
 * frames of that size. Titles come from a shared metadata slot that other threads fill; the sink
 * reads the slot under the slot's mutex and clears its pending flag.
 */
#include "output/ultravoxsink.h"

#include "engine/debuglog.h"
#include "output/httptext.h"
#include "output/shoutcast2image.h"
#include "output/ultravoxtext.h"
#include "output/xtea.h"

#include <algorithm>

namespace kestrelux {

namespace {

// The first byte of every frame; readMessage rejects any answer whose first byte differs.
constexpr uint8_t kSyncByte = 0x5A;
// The part of a frame that comes before the payload: the sync byte, the zero byte, the type and
// the length.
constexpr size_t kHeadBytes = 6;
constexpr const char* kLogTag = "SHOUTCAST2";
constexpr const char* kProtocolVersion = "2.1";
constexpr const char* kBufferSizeText = "256:64";
constexpr const char* kMessageSizeText = "16377:4096";
constexpr const char* kLostMessage = KX_MSG("Connection to the Shoutcast server was lost.");
constexpr const char* kNotShoutcast2 =
    KX_MSG("No Shoutcast 2 answer to %1 (%2). Is this a Shoutcast 2 server, on the right port? "
           "For a Shoutcast 1 server, choose Shoutcast 1 as the server type.");
constexpr const char* kNoAnswer =
    KX_MSG("No Shoutcast 2 answer to %1 (%2). Trying again. If this keeps happening, "
           "check that it is a Shoutcast 2 server on the right port.");
// Nine digits keep the value below 10^9, so the multiplication cannot overflow even a 32-bit
// size_t.
constexpr size_t kMaxDecimalDigits = 9;

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Only the low 16 bits are written, so a larger value wraps.
void appendBigEndian16(std::vector<uint8_t>& out, size_t value)
{
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// The leading decimal digits of text, 0 when there are none (or too many to be a size).
size_t leadingNumber(const std::string& text)
{
    // "16377:4096" gives 16377, because parsing stops at the colon; "x12" gives 0.
    size_t digits = 0;
    size_t value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + static_cast<size_t>(text[digits] - '0');
        if (++digits > kMaxDecimalDigits) return 0;
    }
    return value;
}

}  // namespace

// The slot is created with the sink and lives as long as it does, so a title placed before the
// first connect is still there afterwards.
UltravoxSink::UltravoxSink() : m_slot(std::make_shared<InbandMetadata>()) {}

UltravoxSink::~UltravoxSink()
{
    // Sends the stream end if still connected, then closes.
    disconnect();
}

// The payload is optional: a null payload or a zero length gives an empty frame, which is how the
// stream start and the stream end are sent.
std::vector<uint8_t> UltravoxSink::buildFrame(uint16_t type, const uint8_t* payload, size_t length)
{
    std::vector<uint8_t> frame;
    frame.reserve(length + kFrameOverheadBytes);
    frame.push_back(kSyncByte);
    frame.push_back(0x00);
    appendBigEndian16(frame, type);
    appendBigEndian16(frame, length);
    if (payload && length > 0) frame.insert(frame.end(), payload, payload + length);
    frame.push_back(0x00);
    return frame;
}

// A bare "ACK" counts, and so does "ACK:" followed by any text; "ACKNOWLEDGED" does not.
bool UltravoxSink::isAck(const std::string& answer)
{
    return answer == "ACK" || startsWith(answer, "ACK:");
}

// Turns an answer into text for a message: "NAK:2.1:Deny" becomes "Deny". The text is cut to
// kMaxAnswerTextBytes before the line breaks are removed.
std::string UltravoxSink::answerText(const std::string& answer)
{
    std::string text = answer;
    if (startsWith(text, "NAK:")) text.erase(0, 4);
    if (startsWith(text, "2.1:")) text.erase(0, 4);
    return stripLineBreaks(text.substr(0, kMaxAnswerTextBytes));
}

// A stream ID below 1 is sent as 1. The result reads "2.1:<id>:<hex>:<hex>"; the first hex value
// is the cipher applied to an empty string, the second is the password, both with the key from the
// cipher answer.
std::string UltravoxSink::loginPayload(const SinkConfig& config, const std::string& cipherKey)
{
    const int32_t streamId = std::max<int32_t>(config.streamId, 1);
    return std::string(kProtocolVersion) + ":" + std::to_string(streamId) + ":" + xteaHex("", cipherKey) +
           ":" + xteaHex(config.address.password, cipherKey);
}

// Leaves room for the closing NUL and steps back over UTF-8 continuation bytes, so no character is
// split. With room 4, "abc" followed by a two-byte character and "d" is cut at byte 4, a
// continuation byte, so the result is "abc".
std::string UltravoxSink::fitText(const std::string& text, size_t maxPayload)
{
    const size_t room = maxPayload > 0 ? maxPayload - 1 : 0;  // one byte for the NUL
    if (text.size() <= room) return text;
    size_t cut = room;
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

std::vector<std::vector<uint8_t>>
UltravoxSink::splitParts(uint16_t type, uint16_t id, const std::vector<uint8_t>& data, size_t maxPayload)
{
    std::vector<std::vector<uint8_t>> frames;
    // A payload too small to hold the part header cannot carry any data, so nothing is sent.
    if (maxPayload <= kPartHeaderBytes) return frames;
    const size_t chunk = maxPayload - kPartHeaderBytes;
    // Empty data still makes one part that holds only the header. For example, 10000 bytes with a
    // chunk of 4000 make 3 parts; the last part holds 2000 bytes.
    const size_t parts = data.empty() ? 1 : (data.size() + chunk - 1) / chunk;
    // An empty result here is how sendItem learns that the item does not fit.
    if (parts > kMaxItemParts) return frames;
    size_t offset = 0;
    for (size_t part = 1; part <= parts; ++part) {
        const size_t take = std::min(chunk, data.size() - offset);
        std::vector<uint8_t> payload;
        payload.reserve(kPartHeaderBytes + take);
        // Each part carries the item's id, the number of parts and its own number counted from 1.
        appendBigEndian16(payload, id);
        appendBigEndian16(payload, parts);
        appendBigEndian16(payload, part);
        payload.insert(payload.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                       data.begin() + static_cast<std::ptrdiff_t>(offset + take));
        offset += take;
        frames.push_back(buildFrame(type, payload.data(), payload.size()));
    }
    return frames;
}

// Always refuses. Titles instead travel inside the stream as items taken from the slot by
// sendPendingMetadata.
bool UltravoxSink::updateTitle(const SinkConfig&, const StreamMetadata&, Message& error)
{
    error = Message(KX_MSG("Shoutcast 2 sends titles with the stream"));
    return false;
}

Message UltravoxSink::connectingMessage(const SinkConfig& config) const
{
    const ServerAddress& address = config.address;
    return Message(KX_MSG("Connecting to %1:%2 (Shoutcast 2)"),
                   {address.urlHost(), std::to_string(address.port)});
}

bool UltravoxSink::loadStationLogo(const std::string& path, SinkConfig& config, Message& error)
{
    // The true argument differs from the title cover load in the title thread; the result is good
    // only when no error was set.
    config.stationLogo = loadShoutcast2Image(path, error, true);
    return error.isEmpty();
}

void UltravoxSink::failLost()
{
    fail(SinkFailureKind::ConnectionLost, Message(kLostMessage));
}

bool UltravoxSink::sendFrame(const std::vector<uint8_t>& frame)
{
    return sendAll(m_connection, frame.data(), frame.size());
}

// Loops until all size bytes have arrived. Any zero or negative result stops it and records why: a
// timeout, a broken connection, or the server closing (zero bytes).
bool UltravoxSink::receiveExactly(uint8_t* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const int64_t got = m_connection.receive(buffer + done, size - done);
        if (got > 0) {
            done += static_cast<size_t>(got);
            continue;
        }
        if (got == NetConnection::kTimedOut)
            m_lastReceiveError = Message(KX_MSG("no answer in time"));
        else if (got < 0)
            m_lastReceiveError = Message(KX_MSG("the connection broke"));
        else
            m_lastReceiveError = Message(KX_MSG("the server closed the connection"));
        return false;
    }
    return true;
}

// Both fields are reset for every message, because exchange reads them to choose the failure it
// reports.
bool UltravoxSink::readMessage(uint16_t& type, std::string& payload)
{
    m_lastReceiveError = Message();
    m_protocolViolation = false;
    uint8_t head[kHeadBytes];
    if (!receiveExactly(head, sizeof head)) return false;
    if (head[0] != kSyncByte) {
        m_protocolViolation = true;
        m_lastReceiveError = Message(KX_MSG("an answer that is not Shoutcast 2: %1"),
                                     {Message::fromText(describeBytes(head, sizeof head))});
        return false;
    }
    // Byte 1 is not checked; the type and length are big-endian in bytes 2 to 5.
    type = static_cast<uint16_t>((head[2] << 8) | head[3]);
    const size_t length = static_cast<size_t>((head[4] << 8) | head[5]);
    // One byte more than the length is read, for the closing zero byte.
    std::vector<uint8_t> rest(length + 1);
    if (!receiveExactly(rest.data(), rest.size())) return false;
    if (rest.back() != 0x00) {
        m_protocolViolation = true;
        m_lastReceiveError = Message(KX_MSG("a damaged Shoutcast 2 message"));
        return false;
    }
    payload.assign(reinterpret_cast<const char*>(rest.data()), length);
    // Text payloads end with a NUL, which is removed here.
    while (!payload.empty() && payload.back() == '\0')
        payload.pop_back();
    return true;
}

bool UltravoxSink::exchange(uint16_t type, const std::string& text, std::string& answer, const char* stepName)
{
    const Message step(stepName);
    std::vector<uint8_t> frame;
    // The stream start is the only request sent with an empty payload; every other request is text
    // ending with a NUL.
    if (type == kStreamStart) {
        frame = buildFrame(type, nullptr, 0);
    } else {
        // A longer text would wrap the 16-bit length and the server would read the rest as messages.
        std::string payload = fitText(text, m_maxPayload);
        payload += '\0';
        frame = buildFrame(type, reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    }
    if (!sendFrame(frame)) {
        fail(SinkFailureKind::ConnectionLost,
             Message(KX_MSG("Connection dropped while sending %1."), {step}));
        return false;
    }
    // Answers of other types are skipped, at most kMaxSkippedMessages times, before the server is
    // judged to be speaking another protocol.
    for (int skipped = 0; skipped < kMaxSkippedMessages; ++skipped) {
        uint16_t answerType = 0;
        std::string payload;
        if (!readMessage(answerType, payload)) {
            DebugLog::write(kLogTag,
                            std::string("no answer to ") + stepName + ": " + m_lastReceiveError.render());
            // Bytes that are not Shoutcast 2 mean the wrong server or port; a silence or close is
            // reported as no answer.
            if (m_protocolViolation)
                fail(SinkFailureKind::WrongProtocol, Message(kNotShoutcast2, {step, m_lastReceiveError}));
            else
                fail(SinkFailureKind::ConnectionLost, Message(kNoAnswer, {step, m_lastReceiveError}));
            return false;
        }
        if (answerType == type) {
            answer = payload;
            return true;
        }
        // A server that needs no setup from this source starts the stream at once.
        if (type == kLogin && answerType == kStreamStart) {
            answer = "STANDBY:" + payload;
            return true;
        }
    }
    fail(SinkFailureKind::WrongProtocol, Message(KX_MSG("Unexpected answer from the server to %1."), {step}));
    return false;
}

bool UltravoxSink::connect(const SinkConfig& config)
{
    // Ends any earlier stream first.
    disconnect();
    beginConnect(config.connectTimeoutMs);
    // Resets the payload size, so a smaller size from an earlier setup does not carry over.
    m_maxPayload = kMaxPayloadBytes;

    SinkFailureKind kind = SinkFailureKind::None;
    Message error;
    if (!m_connection.connect(config.address.host, config.address.port, config.connectTimeoutMs, kind,
                              error)) {
        fail(kind, error);
        return false;
    }
    m_connection.setTimeouts(config.sendTimeoutMs, config.connectTimeoutMs);
    m_connection.limitSendBuffer(config.bitrateKbps);

    std::string answer;
    if (!exchange(kCipherRequest, kProtocolVersion, answer, KX_MSG("the cipher request"))) return false;
    // The answer must start with "ACK:"; the text after it is the cipher key for the login.
    if (answer.size() <= 3 || !startsWith(answer, "ACK:")) {
        fail(SinkFailureKind::WrongProtocol, Message(KX_MSG("The server refused the Shoutcast 2 login (%1)."),
                                                     {Message::fromText(answerText(answer))}));
        return false;
    }
    const std::string cipherKey = answer.substr(4);

    if (!exchange(kLogin, loginPayload(config, cipherKey), answer, KX_MSG("the login"))) return false;
    // A STANDBY answer means the stream has already started, so setup is skipped.
    if (!startsWith(answer, "STANDBY:")) {
        if (!isAck(answer)) {
            const std::string text = answerText(answer);
            // The answer text is searched for fixed phrases to give a clearer message. Any refusal
            // counts as rejected credentials.
            if (text.find("Deny") != std::string::npos)
                fail(SinkFailureKind::CredentialsRejected,
                     Message(KX_MSG("The Shoutcast server rejected the password.")));
            else if (text.find("Stream ID") != std::string::npos)
                fail(SinkFailureKind::CredentialsRejected,
                     Message(KX_MSG("The server does not know stream ID %1."),
                             {std::to_string(config.streamId)}));
            else
                fail(SinkFailureKind::CredentialsRejected,
                     Message(KX_MSG("The server refused the login (%1)."), {Message::fromText(text)}));
            return false;
        }
        if (!setup(config)) return false;
    }

    markConnected();
    m_stationLogo = config.stationLogo;
    // The logo is sent once per connection, and only if imageTypeOf recognises it.
    m_logoPending = imageTypeOf(m_stationLogo) != -1;
    std::lock_guard lock(m_slot->mutex);
    // A title already held is sent again, so the new stream starts with the latest title.
    if (m_slot->hasTitle) m_slot->pending = true;
    return true;
}

bool UltravoxSink::setup(const SinkConfig& config)
{
    struct Step {
        uint16_t type;
        std::string text;
        const char* name;
        bool required;
    };
    // A bitrate of 0 is sent as 1; 128 kbps is sent as "128:128".
    const std::string bitrate = std::to_string(std::max<uint32_t>(config.bitrateKbps, 1));
    const Step steps[] = {
        {kStreamType, config.contentType, KX_MSG("the stream type"), true},
        {kBitrate, bitrate + ":" + bitrate, KX_MSG("the bitrate"), true},
        {kBufferSize, kBufferSizeText, KX_MSG("the buffer size"), true},
        {kMessageSize, kMessageSizeText, KX_MSG("the message size"), true},
        {kStationName, stripLineBreaks(config.stationName), KX_MSG("the station name"), false},
        {kGenre, stripLineBreaks(config.genre), KX_MSG("the genre"), false},
        {kHomepage, stripLineBreaks(config.url), KX_MSG("the homepage"), false},
        {kPublicFlag, config.isPublic ? "1" : "0", KX_MSG("the public flag"), false},
    };
    std::string answer;
    for (const Step& step : steps) {
        // Optional fields that are empty are not sent, and a refusal of one is ignored. Only a
        // refused required step ends the connect.
        if (!step.required && step.text.empty()) continue;
        if (!exchange(step.type, step.text, answer, step.name)) return false;
        if (!isAck(answer)) {
            if (!step.required) continue;
            const std::string text = answerText(answer);
            // A refusal that names the bit rate is a setting the user can change, so it is
            // reported like a credentials problem.
            const SinkFailureKind kind = text.find("Bit Rate") != std::string::npos
                                             ? SinkFailureKind::CredentialsRejected
                                             : SinkFailureKind::WrongProtocol;
            fail(kind, Message(KX_MSG("The server refused %1 (%2)."),
                               {Message(step.name), Message::fromText(text)}));
            return false;
        }
        // The server's message size answer may lower the payload; "ACK:4096" sets 4096 if that
        // value lies between kMinPayloadBytes and kMaxPayloadBytes.
        if (step.type == kMessageSize && answer.size() > 4) {
            const size_t size = leadingNumber(answer.substr(4));
            if (size >= kMinPayloadBytes && size <= kMaxPayloadBytes) m_maxPayload = size;
        }
    }

    if (!exchange(kStreamStart, {}, answer, KX_MSG("the start of the stream"))) return false;
    if (!isAck(answer)) {
        const std::string text = answerText(answer);
        // A stream start refused as "In Use" means another source holds this stream ID.
        if (text.find("In Use") != std::string::npos)
            fail(SinkFailureKind::Busy,
                 Message(KX_MSG("Another source is already streaming to this stream ID.")));
        else
            fail(SinkFailureKind::WrongProtocol,
                 Message(KX_MSG("The server did not start the stream (%1)."), {Message::fromText(text)}));
        return false;
    }
    return true;
}

bool UltravoxSink::sendItem(uint16_t type, const std::vector<uint8_t>& data, const char* what)
{
    // The id cycles through 1 to kMaxItemParts, so consecutive items get different ids.
    m_messageId = static_cast<uint16_t>(m_messageId % kMaxItemParts + 1);
    const auto frames = splitParts(type, m_messageId, data, m_maxPayload);
    // An item too large to split is logged and skipped. It returns true, so the audio keeps going.
    if (frames.empty()) {
        DebugLog::write(kLogTag, std::string(what) + " of " + std::to_string(data.size()) +
                                     " bytes needs more than " + std::to_string(kMaxItemParts) +
                                     " messages of " + std::to_string(m_maxPayload) +
                                     " bytes and is not sent");
        return true;
    }
    for (const auto& frame : frames) {
        if (!sendFrame(frame)) {
            failLost();
            return false;
        }
    }
    return true;
}

void UltravoxSink::sendPendingMetadata()
{
    StreamMetadata metadata;
    std::vector<uint8_t> image;
    {
        // The slot is copied and its pending flag cleared under the lock; the sending happens
        // after the lock is released.
        std::lock_guard lock(m_slot->mutex);
        if (!m_slot->pending) return;
        m_slot->pending = false;
        metadata = {m_slot->artist, m_slot->title, m_slot->album, m_slot->cover, m_slot->year};
        image = m_slot->image;
    }
    const std::string xml = buildMetadataXml(metadata);
    // A failed title send has already failed the sink, so the cover is not tried.
    if (!sendItem(kXmlTitle, std::vector<uint8_t>(xml.begin(), xml.end()), "the title")) return;
    const int imageType = imageTypeOf(image);
    // An image of unknown type is sent as an empty item of the base cover type.
    if (imageType < 0) image.clear();
    sendItem(static_cast<uint16_t>(kCoverImage + std::max(imageType, 0)), image, "the cover image");
}

size_t UltravoxSink::send(const char* data, size_t length)
{
    if (m_state != SinkState::Connected || !data || length == 0) return 0;
    // The flag is cleared before sending, so a logo that is skipped or fails is not tried again on
    // this connection.
    if (m_logoPending) {
        m_logoPending = false;
        sendItem(static_cast<uint16_t>(kStationLogo + imageTypeOf(m_stationLogo)), m_stationLogo,
                 "the station logo");
    }
    // Each item send can fail the sink, so the state is checked again before the next step.
    if (m_state != SinkState::Connected) return 0;
    sendPendingMetadata();
    if (m_state != SinkState::Connected) return 0;
    size_t written = 0;
    // Audio is cut into frames of at most m_maxPayload bytes. On a failed frame, the bytes written
    // so far are returned and counted.
    while (written < length) {
        const size_t piece = std::min(length - written, m_maxPayload);
        if (!sendFrame(buildFrame(kAudio, reinterpret_cast<const uint8_t*>(data + written), piece))) {
            failLost();
            break;
        }
        written += piece;
    }
    m_bytesSent += written;
    return written;
}

void UltravoxSink::disconnect()
{
    // The stream end is sent only while connected and open; whatever happens, the base class then
    // closes the connection.
    if (m_state == SinkState::Connected && m_connection.isOpen())
        sendFrame(buildFrame(kStreamEnd, nullptr, 0));  // a courtesy: failures change nothing
    StreamSinkBase::disconnect();
}

}  // namespace kestrelux
