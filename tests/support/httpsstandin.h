#pragma once

#include "tests/support/scriptedserver.h"
#include "tests/support/testca.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qwtest {

// An HTTPS server on 127.0.0.1 that stands in for web services under their own host names: it
// answers by Host header and request target with the replies a test sets up, and keeps every raw
// request. One connection at a time; each answer closes its connection.
class HttpsStandIn {
public:
    struct Request {
        std::string serverName;  // SNI
        std::string host;        // Host header
        std::string method;
        std::string target;  // path with query
        std::string raw;     // the head and body exactly as received
        std::string body;
    };
    struct Reply {
        Reply(int statusCode = 200, std::string text = {},
              std::string type = "application/json; charset=utf-8", std::string headers = {})
            : status(statusCode), body(std::move(text)), contentType(std::move(type)),
              extraHeaders(std::move(headers))
        {}
        // Closes the connection without answering.
        static Reply hangingUp()
        {
            Reply reply;
            reply.hangUp = true;
            return reply;
        }
        // Announces a body of that many bytes and sends it a byte at a time, two a second, until the
        // server stops: a download that never ends, and never stalls long enough to time out.
        static Reply trickling(size_t bytes, std::string type)
        {
            Reply reply(200, std::string(bytes, 'x'), std::move(type));
            reply.trickle = true;
            return reply;
        }

        int status;
        std::string body;
        std::string contentType;
        std::string extraHeaders;  // complete "Name: value\r\n" lines
        bool hangUp = false;
        bool trickle = false;
    };

    HttpsStandIn();
    ~HttpsStandIn();
    HttpsStandIn(const HttpsStandIn&) = delete;
    HttpsStandIn& operator=(const HttpsStandIn&) = delete;

    // Serves with a certificate of the test authority for the given host names.
    bool start(TestCa& ca, const std::vector<std::string>& hosts);
    void stop();
    uint16_t port() const { return m_server.port(); }

    // Points the HTTPS client of this process at the stand-in for every host given to start, and
    // past any proxy the environment names.
    void routeClientHere() const;

    // Replies to host + target in this order; the last one repeats. Unknown targets get 404.
    void on(const std::string& host, const std::string& target, std::vector<Reply> replies);
    std::vector<Request> requests() const;
    void clearRequests();

private:
    struct Context;
    void serve(int fd, std::stop_token stop);

    std::unique_ptr<Context> m_context;
    std::vector<std::string> m_hosts;
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::vector<Reply>> m_replies;  // guarded
    std::map<std::pair<std::string, std::string>, size_t> m_served;               // guarded
    std::vector<Request> m_requests;                                              // guarded
    ScriptedServer m_server;
};

}  // namespace qwtest
