/*
 * Reports now-playing with one plain HTTP GET. send checks the three required settings, connects
 * to host and port (or to the test route when one is set), writes the request that buildRequest
 * formats, reads only the answer head and turns its status into a result. Every failing step
 * returns false with error set, and a cancellation interrupts the connection through the Wake held
 * for the whole call.
 */
#include "metadata/tuneinreporter.h"

#include "engine/cancellation.h"
#include "metadata/testroute.h"
#include "output/httptext.h"
#include "output/netconnection.h"

namespace kestrelux {

std::string TuneInReporter::buildRequest(const std::string& artist, const std::string& title,
                                         const std::string& album) const
{
    std::string request = "GET /Playing.ashx?partnerId=" + urlEncode(partnerId) +
                          "&partnerKey=" + urlEncode(partnerKey) + "&id=" + urlEncode(stationId) +
                          "&title=" + urlEncode(title) + "&artist=" + urlEncode(artist);
    if (!album.empty()) request += "&album=" + urlEncode(album);
    request += " HTTP/1.1\r\n";
    request += "Host: " + host + "\r\n";
    request += "User-Agent: Quillonwave\r\n";
    // Connection: close asks the server to end the connection after its answer, and nothing past
    // the head is read.
    request += "Connection: close\r\n\r\n";
    return request;
}

bool TuneInReporter::send(const std::string& artist, const std::string& title, const std::string& album,
                          Message& error, Cancellation* cancellation) const
{
    if (stationId.empty() || partnerId.empty() || partnerKey.empty()) {
        error = Message(KX_MSG("station ID, partner ID or partner key is missing"));
        return false;
    }
    NetConnection connection;
    // The Wake lives until send returns, so a cancel at any step interrupts the blocking connect,
    // write or read.
    const Cancellation::Wake wake(cancellation, [&connection] { connection.interrupt(); });
    SinkFailureKind kind = SinkFailureKind::None;
    Message connectError;
    const auto route = testRoute(host, port);
    if (!connection.connect(route ? route->first : host, route ? route->second : port, kTimeoutMs, kind,
                            connectError)) {
        error = Message(KX_MSG("no connection to TuneIn (%1)"), {connectError});
        return false;
    }
    connection.setTimeouts(kTimeoutMs, kTimeoutMs);
    const std::string request = buildRequest(artist, title, album);
    if (!sendAll(connection, request.data(), request.size())) {
        error = Message(KX_MSG("the connection to TuneIn dropped"));
        return false;
    }
    std::string head;
    if (!connection.readHeader(head, kMaxAnswerHeadBytes)) {
        error = Message(KX_MSG("no answer from TuneIn"));
        return false;
    }
    const int status = parseHttpStatus(head);
    if (status == 200) {
        error = Message();
        return true;
    }
    // 401 and 403 get a message about the partner credentials; any other status that is not 200 is
    // shown as its number.
    if (status == 401 || status == 403)
        error = Message(KX_MSG("TuneIn refused the partner ID or key"));
    else
        error = Message(KX_MSG("TuneIn answered HTTP %1"), {std::to_string(status)});
    return false;
}

}  // namespace kestrelux
