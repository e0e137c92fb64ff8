#include "tests/support/httpsstandin.h"

#include "metadata/curlhttps.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <strings.h>
#include <thread>

namespace qwtest {

namespace {

// Caps the head that is read. At the cap, the request is parsed from what arrived so far.
constexpr size_t kMaxHeadBytes = 65536;

const char* reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        // The status line still carries the number given, only with a generic phrase.
        return "Status";
    }
}

std::string headerValue(const std::string& head, const std::string& name)
{
    // The search starts after the first CRLF, so the request line is never taken for a header. The
    // colon must follow the name directly: "Hostname: x" has its colon at 8, so it does not match
    // "Host", whose length is 4.
    size_t line = head.find("\r\n");
    while (line != std::string::npos && line + 2 < head.size()) {
        const size_t start = line + 2;
        const size_t end = head.find("\r\n", start);
        const std::string text = head.substr(start, end - start);
        const size_t colon = text.find(':');
        if (colon == name.size() && ::strncasecmp(text.c_str(), name.c_str(), colon) == 0) {
            size_t value = colon + 1;
            // Only leading spaces are stripped; trailing text is kept as sent.
            while (value < text.size() && text[value] == ' ')
                ++value;
            return text.substr(value);
        }
        // When no CRLF follows, end is npos, so the substr above took the rest of the head and the
        // loop stops.
        line = end;
    }
    return {};
}

bool writeAllTls(SSL* ssl, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const int written = SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done));
        // An error or a closed connection ends the write with false; otherwise it continues from
        // how far it got.
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

struct HttpsStandIn::Context {
    ~Context()
    {
        if (ctx) SSL_CTX_free(ctx);
    }
    SSL_CTX* ctx = nullptr;
};

HttpsStandIn::HttpsStandIn() : m_context(std::make_unique<Context>()) {}

HttpsStandIn::~HttpsStandIn()
{
    stop();
}

bool HttpsStandIn::start(TestCa& ca, const std::vector<std::string>& hosts)
{
    // A client that hangs up mid-reply must make SSL_write fail instead of killing the test
    // process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    const TestCa::Certificate certificate = ca.forHosts(hosts);
    // An empty certificate path means TestCa could not issue one.
    if (certificate.certFile.empty()) return false;
    m_hosts = hosts;
    m_context->ctx = SSL_CTX_new(TLS_server_method());
    if (!m_context->ctx ||
        SSL_CTX_use_certificate_chain_file(m_context->ctx, certificate.certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_context->ctx, certificate.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        return false;
    // serve runs for each connection, with the server's stop token so that long reads and trickles
    // end on stop.
    return m_server.start([this](int fd, std::stop_token stop) { serve(fd, stop); });
}

void HttpsStandIn::stop()
{
    m_server.stop();
}

void HttpsStandIn::routeClientHere() const
{
    std::string routes;
    for (const std::string& host : m_hosts)
        routes += (routes.empty() ? "" : ",") + host + ":443:127.0.0.1:" + std::to_string(port());
    ::setenv(kestrelux::kHttpsTestConnectToVariable, routes.c_str(), 1);
    // Dropping the proxy variables makes the client connect straight to 127.0.0.1.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
}

void HttpsStandIn::on(const std::string& host, const std::string& target, std::vector<Reply> replies)
{
    std::lock_guard lock(m_mutex);
    // Registering a key again replaces its replies and starts over at the first one.
    m_replies[{host, target}] = std::move(replies);
    m_served[{host, target}] = 0;
}

std::vector<HttpsStandIn::Request> HttpsStandIn::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void HttpsStandIn::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void HttpsStandIn::serve(int fd, std::stop_token stop)
{
    const std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(m_context->ctx), &SSL_free);
    // A connection that fails the handshake is dropped without being recorded.
    if (!ssl || SSL_set_fd(ssl.get(), fd) != 1 || SSL_accept(ssl.get()) != 1) return;

    Request request;
    // Without SNI, serverName stays empty.
    if (const char* name = SSL_get_servername(ssl.get(), TLSEXT_NAMETYPE_host_name))
        request.serverName = name;
    char byte = 0;
    while (!request.raw.ends_with("\r\n\r\n") && request.raw.size() < kMaxHeadBytes &&
           !stop.stop_requested()) {
        // Reads single bytes so that nothing past the blank line is taken into the head. A read
        // failure drops the request unrecorded.
        if (SSL_read(ssl.get(), &byte, 1) != 1) return;
        request.raw += byte;
    }
    // A missing or non-numeric Content-Length gives 0, and then no body is read.
    const size_t bodyBytes = std::strtoul(headerValue(request.raw, "Content-Length").c_str(), nullptr, 10);
    std::string buffer(4096, '\0');
    while (request.body.size() < bodyBytes) {
        const int got = SSL_read(ssl.get(), buffer.data(),
                                 static_cast<int>(std::min(buffer.size(), bodyBytes - request.body.size())));
        if (got <= 0) return;
        request.body.append(buffer.data(), static_cast<size_t>(got));
    }
    // Adds the body so that raw holds the whole request as received.
    request.raw += request.body;
    // "GET /a?b=1 HTTP/1.1" yields the method "GET" and the target "/a?b=1".
    const size_t methodEnd = request.raw.find(' ');
    const size_t targetEnd = request.raw.find(' ', methodEnd + 1);
    request.method = request.raw.substr(0, methodEnd);
    request.target = request.raw.substr(methodEnd + 1, targetEnd - methodEnd - 1);
    // The Host value is used as sent, so "a.test:443" does not match replies registered for
    // "a.test".
    request.host = headerValue(request.raw, "Host");

    // Used when the key is unknown or was given an empty list.
    Reply reply{404, "{\"error\":\"Not Found\",\"status\":404,\"message\":\"no such page\"}"};
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        const auto found = m_replies.find({request.host, request.target});
        if (found != m_replies.end() && !found->second.empty()) {
            // The index is clamped to the last reply: with two replies, the third and later
            // requests all get the second.
            size_t& served = m_served[found->first];
            reply = found->second[std::min(served, found->second.size() - 1)];
            ++served;
        }
    }
    // The request is recorded but nothing is written.
    if (reply.hangUp) return;
    std::string answer =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.empty()) answer += "Content-Type: " + reply.contentType + "\r\n";
    answer += reply.extraHeaders;
    answer += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    // Sends the head together with the first body byte, then one byte every 500 ms. It never sends
    // a TLS shutdown, and it ends on a stop request or a failed write.
    if (reply.trickle) {
        for (size_t sent = 0; sent < reply.body.size() && !stop.stop_requested(); ++sent) {
            if (!writeAllTls(ssl.get(), sent == 0 ? answer + reply.body[0] : std::string(1, reply.body[sent])))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return;
    }
    // A HEAD reply announces the body's length but leaves the body out.
    if (request.method != "HEAD") answer += reply.body;
    // close_notify is sent only after the whole answer has been written.
    if (writeAllTls(ssl.get(), answer)) SSL_shutdown(ssl.get());
}

}  // namespace qwtest
