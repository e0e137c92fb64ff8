/*
 * Streams to an Icecast server as an HTTP source and sends title updates through its admin
 * interface. connect opens the connection and adds TLS for secure schemes. It then sends the PUT
 * request from buildSourceRequest and maps the answer's status to a failure kind; after that, send
 * hands audio to the base's sendAudio. updateTitle runs a separate HttpTitleExchange for each call
 * with buildTitleRequest. It reads the answer body and uses titleRefusal to find a refusal inside
 * an HTTP 200, recording in m_titleUpdatesRefused whether the mount takes no titles at all.
 */
#include "output/icecastsink.h"

#include "output/httptext.h"
#include "output/httptitleexchange.h"
#include "output/serveraddress.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace kestrelux {

namespace {

constexpr const char* kUserAgent = "Quillonwave/0.1.0";

std::string basicAuthorization(const ServerAddress& address)
{
    // user:password is base64-encoded as one string, so a colon in the password stays part of it;
    // an empty user still gives ":password".
    return "Authorization: Basic " + base64Encode(address.user + ":" + address.password) + "\r\n";
}

// The text between <tag> and </tag>, or nothing when the element is missing.
std::optional<std::string> elementText(const std::string& xml, const std::string& tag)
{
    // Only the first <tag> without attributes is used, and the closing tag is searched for after
    // it.
    const std::string open = "<" + tag + ">";
    const size_t begin = xml.find(open);
    if (begin == std::string::npos) return std::nullopt;
    const size_t start = begin + open.size();
    const size_t end = xml.find("</" + tag + ">", start);
    if (end == std::string::npos) return std::nullopt;
    return xml.substr(start, end - start);
}

std::string unescapeXml(const std::string& text)
{
    static constexpr std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // A single left-to-right pass, so "&amp;lt;" becomes "&lt;", not "<". Other entities, numeric
    // ones included, are copied as they are.
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : kEntities) {
            if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                out += c;
                i += std::char_traits<char>::length(entity);
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

// Content-Length of an answer head, if it has one.
std::optional<size_t> contentLength(const std::string& head)
{
    const std::string lower = toLower(head);
    // The leading newline anchors the match to the start of a header line, which also keeps the
    // status line from matching.
    const size_t at = lower.find("\ncontent-length:");
    if (at == std::string::npos) return std::nullopt;
    // 16 is the length of the searched text, so i points just past the colon.
    size_t i = at + 16;
    while (i < lower.size() && lower[i] == ' ')
        ++i;
    size_t value = 0;
    bool digits = false;
    // Digits stop being read once the value reaches kMaxAnswerHeadBytes, so a huge length cannot
    // overflow; readBody caps the result anyway.
    for (; i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i])) &&
           value < kMaxAnswerHeadBytes;
         ++i) {
        value = value * 10 + static_cast<size_t>(lower[i] - '0');
        digits = true;
    }
    return digits ? std::optional<size_t>(value) : std::nullopt;
}

// The answer body up to its length, the end of the connection, a failed read or kMaxAnswerHeadBytes.
std::string readBody(NetConnection& connection, const std::string& head)
{
    // Without a Content-Length, reading goes on until the server closes the connection or 16384
    // bytes have arrived.
    const size_t limit = std::min(contentLength(head).value_or(kMaxAnswerHeadBytes), kMaxAnswerHeadBytes);
    std::string body;
    char buffer[4096];
    while (body.size() < limit) {
        const int64_t got = connection.receive(buffer, std::min(sizeof buffer, limit - body.size()));
        // Zero (closed) and a negative result (failed) both end the body with what has arrived so
        // far.
        if (got <= 0) break;
        body.append(buffer, static_cast<size_t>(got));
    }
    return body;
}

}  // namespace

IcecastSink::IcecastSink()
{
    // Icecast 2.4 takes a source's close_notify for nothing and keeps the mount "in use" until its
    // admin frees it; a plain TCP close ends the source at once.
    m_connection.setTlsEnding(NetConnection::TlsEnding::PlainClose);
}

std::string IcecastSink::buildSourceRequest(const SinkConfig& config)
{
    // Line breaks are stripped from each configured text placed in the head, so none can end a
    // header line early. The credentials need no stripping, since base64 output has no line
    // breaks.
    std::string request = "PUT " + stripLineBreaks(config.address.path) + " HTTP/1.1\r\n";
    request += "Host: " + stripLineBreaks(config.address.hostHeader()) + "\r\n";
    request += basicAuthorization(config.address);
    request += std::string("User-Agent: ") + kUserAgent + "\r\n";
    request += "Content-Type: " + stripLineBreaks(config.contentType) + "\r\n";
    request += std::string("Ice-Public: ") + (config.isPublic ? "1" : "0") + "\r\n";
    appendHeaderLine(request, "Ice-Name", config.stationName);
    appendHeaderLine(request, "Ice-Description", config.description);
    appendHeaderLine(request, "Ice-Genre", config.genre);
    appendHeaderLine(request, "Ice-URL", config.url);
    // Zero values are left out and the rest are joined with ";". 128 kbps, 44100 Hz and 2 channels
    // give "bitrate=128;samplerate=44100;channels=2". When all three are zero the header is
    // omitted, since appendHeaderLine skips empty values.
    std::string audioInfo;
    const auto addItem = [&audioInfo](const char* name, uint32_t value) {
        if (value == 0) return;
        if (!audioInfo.empty()) audioInfo += ';';
        audioInfo += name + std::to_string(value);
    };
    addItem("bitrate=", config.bitrateKbps);
    addItem("samplerate=", config.sampleRateHz);
    addItem("channels=", config.channels);
    appendHeaderLine(request, "Ice-Audio-Info", audioInfo);
    // With this header the server may answer 100 before the audio flows, and connect accepts that
    // as success.
    request += "Expect: 100-continue\r\n";
    request += "\r\n";
    return request;
}

std::string IcecastSink::buildTitleRequest(const SinkConfig& config, const StreamMetadata& metadata)
{
    // Without the charset icecast takes titles of MP3 mounts for Latin-1 and garbles every non-ASCII
    // letter of our UTF-8 text.
    std::string request = "GET /admin/metadata?mode=updinfo&mount=" + urlEncode(config.address.path) +
                          "&song=" + urlEncode(songText(metadata)) + "&charset=UTF-8 HTTP/1.1\r\n";
    request += "Host: " + stripLineBreaks(config.address.hostHeader()) + "\r\n";
    request += basicAuthorization(config.address);
    request += std::string("User-Agent: ") + kUserAgent + "\r\n";
    // This lets readBody treat the end of the connection as the end of a body that has no
    // Content-Length.
    request += "Connection: close\r\n";
    request += "\r\n";
    return request;
}

std::string IcecastSink::titleRefusal(const std::string& body)
{
    // Only an iceresponse body can carry a refusal; anything else, including an empty body, counts
    // as accepted.
    if (body.find("<iceresponse>") == std::string::npos) return {};
    const std::string message = unescapeXml(elementText(body, "message").value_or(std::string()));
    // A missing return element compares unequal to "0", so in that case only the message wording
    // can mark a refusal.
    const bool refused =
        elementText(body, "return") == "0" || toLower(message).find("will not accept") != std::string::npos;
    if (!refused) return {};
    // A refusal with an empty message still needs non-empty text, since updateTitle treats an
    // empty result as success.
    return message.empty() ? std::string("iceresponse without a message") : message;
}

bool IcecastSink::connect(const SinkConfig& config)
{
    beginConnect(config.connectTimeoutMs);
    // address refers into m_config, the sink's own copy, for the rest of the call.
    m_config = config;
    const ServerAddress& address = m_config.address;
    SinkFailureKind kind = SinkFailureKind::None;
    Message error;
    if (!m_connection.connect(address.host, address.port, m_config.connectTimeoutMs, kind, error)) {
        fail(kind, error);
        return false;
    }
    m_connection.setTimeouts(m_config.sendTimeoutMs, m_config.connectTimeoutMs);
    m_connection.limitSendBuffer(m_config.bitrateKbps);
    if (isSecureScheme(address.scheme)) {
        Message info;
        if (!m_connection.startTls(address.host, kind, info)) {
            fail(kind, info);
            return false;
        }
    }

    const std::string request = buildSourceRequest(m_config);
    int64_t lastResult = 0;
    if (!sendAll(m_connection, request.data(), request.size(), lastResult)) {
        // A negative last result means the connection dropped. Otherwise the server stopped taking
        // bytes, which is reported as no answer.
        if (lastResult < 0)
            fail(SinkFailureKind::ConnectionLost, Message(KX_MSG("Connection dropped during login.")));
        else
            fail(SinkFailureKind::NoAnswer, Message(KX_MSG("The server did not accept the login request.")));
        return false;
    }
    std::string head;
    if (!m_connection.readHeader(head, kMaxAnswerHeadBytes)) {
        fail(SinkFailureKind::NoAnswer, Message(KX_MSG("No response from the server to the login request.")));
        return false;
    }
    const int status = parseHttpStatus(head);
    // The kinds chosen here drive explainConnectionFailure: 401 gives the password hints, 403 the
    // busy-mount hint, and 0 or any other status the protocol hints.
    switch (status) {
    case 100:  // the server reads the body now; its final answer would only come at the end
    case 200:
        markConnected();
        return true;
    case 0:
        fail(SinkFailureKind::WrongProtocol,
             Message(KX_MSG("The server did not respond with HTTP. Is this an Icecast server?")));
        break;
    case 401:
        fail(SinkFailureKind::CredentialsRejected,
             Message(KX_MSG("The server rejected the credentials for %1."), {address.path}));
        break;
    case 403:
        fail(SinkFailureKind::Busy,
             Message(KX_MSG("Mountpoint %1 is already in use, or the format is not accepted."),
                     {address.path}));
        break;
    default:
        fail(SinkFailureKind::WrongProtocol,
             Message(KX_MSG("The server responded with HTTP %1."), {std::to_string(status)}));
        break;
    }
    return false;
}

Message IcecastSink::connectingMessage(const SinkConfig& config) const
{
    const ServerAddress& address = config.address;
    return Message(KX_MSG("Connecting to %1:%2%3"),
                   {address.urlHost(), std::to_string(address.port), address.path});
}

size_t IcecastSink::send(const char* data, size_t length)
{
    return sendAudio(data, length, KX_MSG("Connection to the server was lost."));
}

bool IcecastSink::updateTitle(const SinkConfig& config, const StreamMetadata& metadata, Message& error)
{
    // Cleared first, so the flag describes only the latest attempt. It stays false for every
    // failure except a "will not accept" refusal.
    m_titleUpdatesRefused = false;
    // A new exchange for each call, so the title update uses its own connection and leaves the
    // audio connection alone.
    HttpTitleExchange exchange;
    const auto noConnection = [](const Message& reason) {
        return Message(KX_MSG("no connection for the title update (%1)"), {reason});
    };
    // TLS follows the scheme of the configured address, as in connect.
    if (!exchange.run(config, buildTitleRequest(config, metadata), isSecureScheme(config.address.scheme),
                      noConnection, error))
        return false;
    const int status = exchange.status();
    if (status == 401) {
        error = Message(KX_MSG("the server refused the password for title updates"));
        return false;
    }
    if (status != 200) {
        error = Message(KX_MSG("the server answered HTTP %1"), {std::to_string(status)});
        return false;
    }
    // A 200 answer may still carry a refusal in its iceresponse body, so the body is read and
    // checked before reporting success.
    const std::string refusal = titleRefusal(readBody(exchange.connection(), exchange.head()));
    if (!refusal.empty()) {
        // icecast2 says so for mounts whose format has no title updates (Ogg Opus among them)
        m_titleUpdatesRefused = toLower(refusal).find("will not accept") != std::string::npos;
        error = Message(KX_MSG("the server did not take the title: %1"), {Message::fromText(refusal)});
        return false;
    }
    return true;
}

}  // namespace kestrelux
