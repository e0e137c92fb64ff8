/*
 * Runs one HTTP request and answer over a fresh connection for a title update, and keeps the
 * answer's head and status for the caller to judge. The connection stays open after run, so the
 * caller can read the body through connection().
 */
#include "output/httptitleexchange.h"

#include "output/httptext.h"

namespace kestrelux {

bool HttpTitleExchange::run(const SinkConfig& config, const std::string& request, bool tls,
                            const ConnectFailure& noConnection, Message& error)
{
    error = Message();
    const ServerAddress& address = config.address;
    if (address.host.empty()) {
        error = Message(KX_MSG("no server address"));
        return false;
    }
    // The deadline bounds the connect step. Once connected, setTimeouts sets the limits for
    // sending and for reading the answer.
    m_connection.setDeadline(std::chrono::milliseconds(config.connectTimeoutMs));
    SinkFailureKind kind = SinkFailureKind::None;
    Message reason;
    if (!m_connection.connect(address.host, address.port, config.connectTimeoutMs, kind, reason)) {
        error = noConnection(reason);
        return false;
    }
    m_connection.setTimeouts(config.sendTimeoutMs, config.connectTimeoutMs);
    if (tls && !m_connection.startTls(address.host, kind, reason)) {
        error = Message(KX_MSG("no encrypted connection for the title update (%1)"), {reason});
        return false;
    }
    if (!sendAll(m_connection, request.data(), request.size())) {
        error = Message(KX_MSG("the connection dropped while sending the title"));
        return false;
    }
    if (!m_connection.readHeader(m_head, kMaxAnswerHeadBytes)) {
        error = Message(KX_MSG("no answer from the server to the title update"));
        return false;
    }
    // A head that is not HTTP still counts as an answer: run returns true with status 0.
    m_status = parseHttpStatus(m_head);
    return true;
}

}  // namespace kestrelux
