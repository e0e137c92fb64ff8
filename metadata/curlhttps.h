#pragma once

#include "engine/message.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kestrelux {

class Cancellation;

struct HttpsResponse {
    int32_t status = 0;  // 0 until an answer arrived
    std::string body;    // exactly as received
};

// Names the environment variable through which tests send requests for real host names to a local
// server: comma-separated "HOST:443:127.0.0.1:PORT" entries. Entries that lead anywhere but the
// loopback address are ignored.
inline constexpr const char* kHttpsTestConnectToVariable = "QUILLONWAVE_TEST_CONNECT_TO";

// One synchronous HTTPS request (HTTP/1.1, port 443, libcurl) on the calling thread; never call it
// on the GUI thread. Host, method, path, content type and extra headers are ASCII; values inside
// the path are percent-encoded by the caller. The Content-Type header is sent only with a body
// and a content type; extraHeaders are complete "Name: value\r\n" lines. Redirects are followed
// to https addresses only. True when an answer arrived, whatever its status; false with error
// when none did. Any thread; keeps no state between calls.
bool httpsRequest(const std::string& host, const std::string& method, const std::string& path,
                  const std::string& contentType, const std::string& body, HttpsResponse& response,
                  Message& error, const std::string& extraHeaders = {});

// Decides whether a redirect to this absolute https address is followed; a refused one ends the
// request with the redirect's own answer.
using HttpsRedirectRule = std::function<bool(const std::string& url)>;

// The same request, following only the redirects that the rule allows.
bool httpsRequest(const std::string& host, const std::string& method, const std::string& path,
                  const std::string& contentType, const std::string& body, HttpsResponse& response,
                  Message& error, const std::string& extraHeaders, const HttpsRedirectRule& followRedirect);

// What one request may take, whatever the server does. Going past either ends the request with
// error set and no answer.
struct HttpsLimits {
    int64_t timeoutMs = 30000;              // the whole request, redirects included
    size_t maxBodyBytes = size_t{4} << 20;  // of the answer's body
};

// The same request within limits (the calls above use the defaults). A cancel ends the request at once,
// with error set and no answer, wherever it waits.
bool httpsRequest(const std::string& host, const std::string& method, const std::string& path,
                  const std::string& contentType, const std::string& body, HttpsResponse& response,
                  Message& error, const std::string& extraHeaders, const HttpsRedirectRule& followRedirect,
                  const HttpsLimits& limits, Cancellation* cancellation = nullptr);

}  // namespace kestrelux
