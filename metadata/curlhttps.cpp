#include "metadata/curlhttps.h"

#include "engine/cancellation.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <strings.h>

namespace kestrelux {

namespace {

constexpr const char* kUserAgent = "Quillonwave/0.15";
constexpr long kConnectTimeoutMs = 10000;  // name lookup, TCP and TLS set-up
constexpr long kStallSeconds = 10;         // sending or receiving that makes no progress for this long
constexpr long kMaxRedirects = 10;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// libcurl's global set-up is not safe to race with the first easy handle of another thread.
void initialiseOnce()
{
    // OpenSSL would free its global state at exit, under a listener thread that may still run.
    static const CURLcode initialised = [] {
        OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr);
        return curl_global_init(CURL_GLOBAL_DEFAULT);
    }();
    (void)initialised;
}

bool append(HeaderList& list, const std::string& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    (void)list.release();
    list.reset(grown);
    return true;
}

struct BodyTarget {
    std::string* body = nullptr;
    size_t limit = 0;
    bool tooLarge = false;
};

// Returning less than was given makes libcurl end the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    BodyTarget& to = *static_cast<BodyTarget*>(target);
    const size_t bytes = size * count;
    if (to.body->size() + bytes > to.limit) {
        to.tooLarge = true;
        return 0;
    }
    to.body->append(data, bytes);
    return bytes;
}

// "code: text", the text being libcurl's detailed one when it gave one.
std::string curlErrorText(CURLcode code, const char* detail)
{
    const std::string_view text = detail && *detail ? detail : curl_easy_strerror(code);
    return std::to_string(static_cast<int>(code)) + ": " + std::string(text);
}

std::string urlErrorText(CURLUcode code)
{
    return std::to_string(static_cast<int>(code)) + ": " + curl_url_strerror(code);
}

// Loopback routes for tests; any other target is dropped so that the variable can never send a
// request elsewhere.
bool testRoutes(HeaderList& routes)
{
    const char* value = std::getenv(kHttpsTestConnectToVariable);
    if (!value) return true;
    std::string_view rest = value;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string entry(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        // HOST:PORT:127.0.0.1:PORT
        const size_t first = entry.find(':');
        const size_t second = first == std::string::npos ? first : entry.find(':', first + 1);
        if (second == std::string::npos || entry.compare(second + 1, 10, "127.0.0.1:") != 0) continue;
        if (!append(routes, entry)) return false;
    }
    return true;
}

struct Request {
    std::string method;
    std::string contentType;
    std::string body;
    std::string extraHeaders;
};

struct Outcome {
    long status = 0;
    CURLcode result = CURLE_OK;
    bool cancelled = false;
    bool timedOut = false;
    bool tooLarge = false;
    bool requestSent = false;
    std::string errorText;  // when status is 0, or when the request could not be set up
    std::string location;   // the absolute target of a redirect
};

// The host the request went to last (a redirect's), else the one asked for.
std::string currentHost(CURLU* url, const std::string& fallback)
{
    char* part = nullptr;
    if (curl_url_get(url, CURLUPART_HOST, &part, 0) != CURLUE_OK || !part) return fallback;
    std::string host = part;
    curl_free(part);
    return host;
}

// Why no answer came, in the program's words; libcurl's code and text follow in brackets.
Message failureCause(const Outcome& outcome, const std::string& host)
{
    switch (outcome.result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return Message(KX_MSG("the name %1 was not found (%2)"), {host, outcome.errorText});
    case CURLE_COULDNT_RESOLVE_PROXY:
        // libcurl's text names the proxy; the host is not what was looked up
        return Message(KX_MSG("the name of the proxy was not found (%1)"), {outcome.errorText});
    case CURLE_COULDNT_CONNECT:
        return Message(KX_MSG("could not connect to %1 (%2)"), {host, outcome.errorText});
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return Message(KX_MSG("the certificate of %1 is not accepted (%2)"), {host, outcome.errorText});
    case CURLE_SSL_CONNECT_ERROR:
        return Message(KX_MSG("the secure connection to %1 failed (%2)"), {host, outcome.errorText});
    case CURLE_OPERATION_TIMEDOUT:
        return Message(KX_MSG("%1 did not answer in time (%2)"), {host, outcome.errorText});
    default:
        return Message::fromText(outcome.errorText);
    }
}

// The step that failed frames the cause: the request was not sent, or no answer came to it.
Message failureMessage(const Outcome& outcome, const Message& cause)
{
    return Message(outcome.requestSent ? KX_MSG("no response (%1)") : KX_MSG("sending failed (%1)"), {cause});
}

bool isHttpsUrl(const std::string& url)
{
    return url.size() > 8 && ::strncasecmp(url.c_str(), "https://", 8) == 0;
}

// curl_easy_perform, except that a cancel wakes the wait for the server at once instead of at the
// transfer's next time-out.
CURLcode transfer(CURL* handle, Cancellation* cancellation, bool& cancelled)
{
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    {
        const Cancellation::Wake wake(cancellation, [waiting = multi.get()] { curl_multi_wakeup(waiting); });
        for (bool done = false; !done;) {
            if (cancellation && cancellation->isCancelled()) {
                cancelled = true;
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                result = CURLE_OUT_OF_MEMORY;
                break;
            }
            int left = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                result = message->data.result;
                done = true;
            }
            if (!done && curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
                result = CURLE_OUT_OF_MEMORY;
                break;
            }
        }
    }
    curl_multi_remove_handle(multi.get(), handle);
    return result;
}

// One exchange on a reset handle. False when the request could not be set up.
bool perform(CURL* handle, CURLU* url, curl_slist* routes, const Request& request, HttpsResponse& response,
             Outcome& outcome, int64_t timeoutMs, size_t maxBodyBytes, Cancellation* cancellation)
{
    BodyTarget target{&response.body, maxBodyBytes, false};
    curl_easy_reset(handle);
    // Headers libcurl would add by itself are switched off where none is meant to go.
    HeaderList headers;
    bool built = append(headers, "Accept:") && append(headers, "Expect:");
    if (!request.body.empty() && !request.contentType.empty())
        built = built && append(headers, "Content-Type: " + request.contentType);
    else
        built = built && append(headers, "Content-Type:");
    const std::string& extra = request.extraHeaders;
    for (size_t start = 0; built && start < extra.size();) {
        size_t end = extra.find("\r\n", start);
        if (end == std::string::npos) end = extra.size();
        if (end > start) built = append(headers, extra.substr(start, end - start));
        start = end + 2;
    }

    char detail[CURL_ERROR_SIZE] = {};
    const bool isPost = request.method == "POST";
    const bool withBody = !request.body.empty() || isPost || request.method == "PUT";
    auto set = [&](CURLoption option, auto value) {
        built = built && curl_easy_setopt(handle, option, value) == CURLE_OK;
    };
    set(CURLOPT_CURLU, url);
    set(CURLOPT_ERRORBUFFER, detail);
    set(CURLOPT_NOSIGNAL, 1L);
    // Without it, giving the handle up waits for its resolver thread, which a name server that does not
    // answer holds for many seconds; with it that thread finishes alone.
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_USERAGENT, kUserAgent);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_CONNECTTIMEOUT_MS, std::min<long>(kConnectTimeoutMs, static_cast<long>(timeoutMs)));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    set(CURLOPT_HTTPHEADER, headers.get());
    set(CURLOPT_WRITEFUNCTION, &appendBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&target));
    if (routes) set(CURLOPT_CONNECT_TO, routes);
    // The system's store as OpenSSL names it, so that the same variables steer every TLS client.
    if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) set(CURLOPT_CAINFO, file);
    if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) set(CURLOPT_CAPATH, dir);
    if (withBody) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(CURLOPT_POSTFIELDS, request.body.data());
        if (!isPost) set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else {
        set(CURLOPT_HTTPGET, 1L);
        if (request.method != "GET") set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!built) {
        outcome.errorText = curlErrorText(CURLE_BAD_FUNCTION_ARGUMENT, detail);
        return false;
    }

    const CURLcode result = transfer(handle, cancellation, outcome.cancelled);
    outcome.result = result;
    outcome.timedOut = result == CURLE_OPERATION_TIMEDOUT;
    outcome.tooLarge = target.tooLarge;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.status);
    long requestBytes = 0;
    curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &requestBytes);
    outcome.requestSent = requestBytes > 0;
    char* location = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        outcome.location = location;
    if (outcome.status <= 0)
        outcome.errorText = curlErrorText(result == CURLE_OK ? CURLE_GOT_NOTHING : result, detail);
    // The handle must not point at this call's buffers once it returns.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    return true;
}

}  // namespace

bool httpsRequest(const std::string& host, const std::string& method, const std::string& path,
                  const std::string& contentType, const std::string& body, HttpsResponse& response,
                  Message& error, const std::string& extraHeaders)
{
    return httpsRequest(host, method, path, contentType, body, response, error, extraHeaders, {});
}

bool httpsRequest(const std::string& host, const std::string& method, const std::string& path,
                  const std::string& contentType, const std::string& body, HttpsResponse& response,
                  Message& error, const std::string& extraHeaders, const HttpsRedirectRule& followRedirect)
{
    return httpsRequest(host, method, path, contentType, body, response, error, extraHeaders, followRedirect,
                        HttpsLimits());
}

bool httpsRequest(const std::string& host, const std::string& method, const std::string& path,
                  const std::string& contentType, const std::string& body, HttpsResponse& response,
                  Message& error, const std::string& extraHeaders, const HttpsRedirectRule& followRedirect,
                  const HttpsLimits& limits, Cancellation* cancellation)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeoutMs);
    response = HttpsResponse();
    error = Message();
    initialiseOnce();

    const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        error = Message(KX_MSG("curl_easy_init failed (%1)"), {curlErrorText(CURLE_FAILED_INIT, nullptr)});
        return false;
    }

    // The host alone must make an address; an unusable one is a connection failure, a bad path
    // a request failure.
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) {
        error = Message(KX_MSG("curl_easy_init failed (%1)"), {curlErrorText(CURLE_OUT_OF_MEMORY, nullptr)});
        return false;
    }
    const CURLUcode hostCode =
        host.empty() ? CURLUE_NO_HOST
                     : curl_url_set(url.get(), CURLUPART_URL, ("https://" + host + "/").c_str(), 0);
    if (hostCode != CURLUE_OK) {
        error = Message(KX_MSG("no connection to %1 (%2)"), {host, urlErrorText(hostCode)});
        return false;
    }
    const CURLUcode pathCode = curl_url_set(url.get(), CURLUPART_URL, ("https://" + host + path).c_str(), 0);
    if (pathCode != CURLUE_OK || path.empty() || path[0] != '/' || method.empty()) {
        error = Message(KX_MSG("could not build the request (%1)"),
                        {urlErrorText(pathCode != CURLUE_OK ? pathCode : CURLUE_MALFORMED_INPUT)});
        return false;
    }

    HeaderList routes;
    if (!testRoutes(routes)) {
        error = Message(KX_MSG("could not build the request (%1)"),
                        {curlErrorText(CURLE_OUT_OF_MEMORY, nullptr)});
        return false;
    }

    // Redirects are followed here rather than by libcurl, which drops the body of one it will not
    // follow.
    Request request{method, contentType, body, extraHeaders};
    for (long redirects = 0;; ++redirects) {
        Outcome outcome;
        const auto leftMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (leftMs <= 0 || !perform(curl.get(), url.get(), routes.get(), request, response, outcome,
                                    std::max<int64_t>(leftMs, 1), limits.maxBodyBytes, cancellation)) {
            if (leftMs <= 0) {
                outcome.timedOut = true;
            } else {
                error = Message(KX_MSG("could not build the request (%1)"), {outcome.errorText});
                return false;
            }
        }
        // Whatever arrived of an answer that did not end in time, or did not end, is no answer.
        if (outcome.cancelled || outcome.timedOut || outcome.tooLarge) {
            response = HttpsResponse();
            if (outcome.cancelled)
                error = Message(KX_MSG("the request was cancelled"));
            else if (outcome.tooLarge)
                error = Message(KX_MSG("the answer is larger than %1 bytes"),
                                {std::to_string(limits.maxBodyBytes)});
            else if (!outcome.requestSent && !outcome.errorText.empty())
                // the name lookup or the connection's set-up took too long
                error = failureMessage(outcome, failureCause(outcome, currentHost(url.get(), host)));
            else
                error = failureMessage(outcome, Message(KX_MSG("no complete answer within %1 ms"),
                                                        {std::to_string(limits.timeoutMs)}));
            return false;
        }
        if (outcome.status <= 0) {
            response.body.clear();
            error = failureMessage(outcome, failureCause(outcome, currentHost(url.get(), host)));
            return false;
        }
        // An answer arrived; a failure while its body came in keeps what was read.
        response.status = static_cast<int32_t>(outcome.status);
        const bool redirect = outcome.status == 301 || outcome.status == 302 || outcome.status == 303 ||
                              outcome.status == 307 || outcome.status == 308;
        if (!redirect || redirects >= kMaxRedirects || !isHttpsUrl(outcome.location) ||
            (followRedirect && !followRedirect(outcome.location)) ||
            curl_url_set(url.get(), CURLUPART_URL, outcome.location.c_str(), 0) != CURLUE_OK)
            return true;
        // As browsers do: 303 always, 301 and 302 after a POST, go on with a GET without a body.
        if (outcome.status == 303 || (outcome.status <= 302 && request.method == "POST")) {
            request.method = "GET";
            request.body.clear();
        }
        response = HttpsResponse();
    }
}

}  // namespace kestrelux
