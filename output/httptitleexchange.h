#pragma once

#include "engine/message.h"
#include "output/netconnection.h"
#include "output/sinkconfig.h"

#include <functional>
#include <string>

namespace kestrelux {

// One title update of an HTTP-style server over a short-lived connection of its own: connect
// (TLS when asked), send the request, read the answer's head. The sink judges the answer.
class HttpTitleExchange final {
public:
    // The sink's words for a failed connection; reason is the connection's own message.
    using ConnectFailure = std::function<Message(const Message& reason)>;

    // False with error when no answer came: no address, no connection, a failed send or no head
    // within the config's time-outs. Use once.
    bool run(const SinkConfig& config, const std::string& request, bool tls,
             const ConnectFailure& noConnection, Message& error);
    // The answer's HTTP status; 0 when the head was no HTTP.
    int status() const { return m_status; }
    const std::string& head() const { return m_head; }
    // Where the answer's body is read from.
    NetConnection& connection() { return m_connection; }

private:
    NetConnection m_connection;
    std::string m_head;
    int m_status = 0;
};

}  // namespace kestrelux
