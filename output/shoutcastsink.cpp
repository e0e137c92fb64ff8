#include "output/shoutcastsink.h"

#include "output/httptext.h"
#include "output/httptitleexchange.h"
#include "output/serveraddress.h"

namespace kestrelux {

namespace {

constexpr size_t kQuotedAnswerBytes = 80;

void appendIcyLine(std::string& out, const char* name, const std::string& value)
{
    const std::string stripped = stripLineBreaks(value);
    if (stripped.empty()) return;
    out += name;
    out += ':';
    out += stripped;
    out += "\r\n";
}

// One line, byte by byte so that nothing after it is consumed; CR LF or LF ends it.
bool readLine(NetConnection& connection, std::string& line)
{
    line.clear();
    while (line.size() < ShoutcastSink::kMaxLoginLineBytes) {
        char c = 0;
        if (connection.receive(&c, 1) != 1) return false;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        line += c;
    }
    return false;
}

bool sendText(NetConnection& connection, const std::string& text)
{
    return sendAll(connection, text.data(), text.size());
}

}  // namespace

std::string ShoutcastSink::passwordLine(const SinkConfig& config)
{
    std::string line = stripLineBreaks(config.address.password);
    if (config.streamId > 1) line += ":#" + std::to_string(config.streamId);
    return line + "\r\n";
}

std::string ShoutcastSink::buildStreamHeaders(const SinkConfig& config)
{
    std::string out;
    appendIcyLine(out, "content-type", config.contentType);
    appendIcyLine(out, "icy-name", config.stationName);
    appendIcyLine(out, "icy-genre", config.genre);
    appendIcyLine(out, "icy-url", config.url);
    out += config.isPublic ? "icy-pub:1\r\n" : "icy-pub:0\r\n";
    if (config.bitrateKbps != 0) out += "icy-br:" + std::to_string(config.bitrateKbps) + "\r\n";
    out += "\r\n";
    return out;
}

std::string ShoutcastSink::buildTitleRequest(const SinkConfig& config, const StreamMetadata& metadata)
{
    std::string request = "GET /admin.cgi?mode=updinfo&pass=" + urlEncode(config.address.password) +
                          "&song=" + urlEncode(songText(metadata));
    if (config.streamId > 1) request += "&sid=" + std::to_string(config.streamId);
    request += " HTTP/1.0\r\n";
    request += "Host: " + stripLineBreaks(config.address.hostHeader()) + "\r\n";
    request += "User-Agent: Mozilla/5.0 (compatible; Quillonwave)\r\n";
    request += "Connection: close\r\n";
    request += "\r\n";
    return request;
}

SinkFailureKind ShoutcastSink::judgeLoginAnswer(const std::string& line, Message& message)
{
    message = Message();
    if (line.size() >= 2 && line.compare(0, 2, "OK") == 0) return SinkFailureKind::None;
    if (toLower(line).find("invalid") != std::string::npos) {
        message = Message(KX_MSG("The Shoutcast server rejected the password."));
        return SinkFailureKind::CredentialsRejected;
    }
    message = Message(KX_MSG("The server did not answer like a Shoutcast server (\"%1\"). Check the port and "
                             "server type."),
                      {Message::fromText(stripLineBreaks(line.substr(0, kQuotedAnswerBytes)))});
    return SinkFailureKind::WrongProtocol;
}

bool ShoutcastSink::connect(const SinkConfig& config)
{
    beginConnect(config.connectTimeoutMs);
    const ServerAddress& address = config.address;
    if (address.port == 65535) {
        fail(SinkFailureKind::WrongProtocol, Message(KX_MSG("Port 65535 has no source port above it.")));
        return false;
    }
    const uint16_t sourcePort = static_cast<uint16_t>(address.port + 1);
    SinkFailureKind kind = SinkFailureKind::None;
    Message error;
    if (!m_connection.connect(address.host, sourcePort, config.connectTimeoutMs, kind, error)) {
        fail(kind, Message(KX_MSG("%1 (Shoutcast source port %2)"), {error, std::to_string(sourcePort)}));
        return false;
    }
    m_connection.setTimeouts(config.sendTimeoutMs, config.connectTimeoutMs);
    m_connection.limitSendBuffer(config.bitrateKbps);

    if (!sendText(m_connection, passwordLine(config))) {
        fail(SinkFailureKind::ConnectionLost, Message(KX_MSG("Connection dropped during login.")));
        return false;
    }
    std::string line;
    if (!readLine(m_connection, line)) {
        fail(SinkFailureKind::NoAnswer,
             Message(KX_MSG("No response from the Shoutcast server to the login.")));
        return false;
    }
    Message verdict;
    kind = judgeLoginAnswer(line, verdict);
    if (kind != SinkFailureKind::None) {
        fail(kind, verdict);
        return false;
    }
    // Servers follow "OK2" with a few header lines and a blank one; some send nothing more.
    m_connection.setTimeouts(config.sendTimeoutMs, kLoginTrailerTimeoutMs);
    for (size_t lines = 0; readLine(m_connection, line) && !line.empty(); ++lines) {
        if (lines == kMaxLoginTrailerLines) {
            fail(SinkFailureKind::WrongProtocol,
                 Message(KX_MSG("The server sent more than %1 header lines after accepting the login. Is "
                                "this a Shoutcast server?"),
                         {std::to_string(kMaxLoginTrailerLines)}));
            return false;
        }
    }
    // Only a line left unfinished fails: a server that sends none runs into the deadline too when
    // the login's time-out is shorter than the wait for these lines.
    if (m_connection.deadlinePassed() && !line.empty()) {
        fail(SinkFailureKind::NoAnswer, Message(KX_MSG("The header lines after the login did not end.")));
        return false;
    }
    m_connection.clearDeadline();  // what is left is one short send
    m_connection.setTimeouts(config.sendTimeoutMs, config.connectTimeoutMs);

    if (!sendText(m_connection, buildStreamHeaders(config))) {
        fail(SinkFailureKind::ConnectionLost,
             Message(KX_MSG("Connection dropped while sending the stream headers.")));
        return false;
    }
    markConnected();
    return true;
}

Message ShoutcastSink::connectingMessage(const SinkConfig& config) const
{
    const ServerAddress& address = config.address;
    return Message(KX_MSG("Connecting to %1:%2 (Shoutcast source port)"),
                   {address.urlHost(), std::to_string(uint32_t{address.port} + 1)});
}

size_t ShoutcastSink::send(const char* data, size_t length)
{
    return sendAudio(data, length, KX_MSG("Connection to the Shoutcast server was lost."));
}

bool ShoutcastSink::updateTitle(const SinkConfig& config, const StreamMetadata& metadata, Message& error)
{
    const std::string port = std::to_string(config.address.port);
    HttpTitleExchange exchange;
    const auto noConnection = [&port](const Message& reason) {
        return Message(KX_MSG("no connection to port %1 for the title update (%2)"), {port, reason});
    };
    if (!exchange.run(config, buildTitleRequest(config, metadata), false, noConnection, error)) return false;
    const int status = exchange.status();
    if (status != 200) {
        error = Message(KX_MSG("the server answered HTTP %1 to the title update (admin.cgi on port %2)"),
                        {std::to_string(status), port});
        return false;
    }
    return true;
}

}  // namespace kestrelux
