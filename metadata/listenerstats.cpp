/*
 * Asks a streaming server how many listeners it has, once per call. fetchListenerStats picks the
 * source by server type: a web service for RTMP, one JSON status page for Icecast 2, and an
 * ordered list of pages for Shoutcast that it tries until one parses. fetchStatusPage makes each
 * HTTP/1.0 GET and hands the raw body to one of the parse functions, which turn it into a
 * ListenerCount. The JSON pages are not parsed as a whole: a key is searched for and the braces
 * around it are cut out, so each parser reads only the object that holds its key.
 */
#include "metadata/listenerstats.h"

#include "metadata/textsearch.h"
#include "metadata/webservicestats.h"
#include "output/httptext.h"
#include "output/netconnection.h"
#include "output/servertype.h"
#include "output/sinkfailurekind.h"

#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

namespace kestrelux {

namespace {

// Reading stops once the body is longer than this. Each receive adds at most kReadPieceBytes, so a
// body ends at most kMaxBodyBytes + kReadPieceBytes long.
constexpr size_t kMaxBodyBytes = 65536;
constexpr size_t kReadPieceBytes = 4096;

// The source object around position at: from the last "{" at or before it to the first "}" after.
std::optional<std::string> enclosingObject(const std::string& text, size_t at)
{
    const size_t open = text.rfind('{', at);
    const size_t close = text.find('}', at);
    if (open == std::string::npos || close == std::string::npos) return std::nullopt;
    return text.substr(open, close - open + 1);
}

bool mountMatches(const std::string& listenUrl, std::string mount)
{
    if (mount.empty() || mount == "/") return false;
    if (mount[0] != '/') mount.insert(0, "/");
    size_t from = listenUrl.find("://");
    from = from == std::string::npos ? 0 : from + 3;
    const size_t slash = listenUrl.find('/', from);
    return slash != std::string::npos && listenUrl.compare(slash, std::string::npos, mount) == 0;
}

// Any one of these marks audio: a Content-Type of audio/..., a header line starting "icy-", or a
// status line starting "ICY ". Case is ignored because the whole head is lowered first.
bool looksLikeAudio(const std::string& head)
{
    const std::string lower = toLower(head);
    return (lower.size() > 19 && lower.find("content-type: audio/") != std::string::npos) ||
           (lower.size() > 4 && lower.find("\nicy-") != std::string::npos) ||
           (lower.size() > 3 && lower.starts_with("icy "));
}

// One status page to try. isAdmin marks the page whose path carries the password, so error texts
// show a fixed label for it instead of the path.
struct ShoutcastTry {
    std::string path;
    std::function<std::optional<ListenerCount>(const std::string&)> parse;
    bool isAdmin = false;
};

}  // namespace

// Connects, optionally starts TLS, sends one request and reads the head, then reads the body until
// the server closes, fails or the size cap is passed. Every failure path returns 0 with error set
// and body left empty or cleared.
int fetchStatusPage(const std::string& host, uint16_t port, const std::string& path, int64_t timeoutMs,
                    std::string& body, Message& error, bool tls)
{
    body.clear();
    error = Message();
    NetConnection connection;
    // the whole request, however slowly the server answers
    connection.setDeadline(std::chrono::milliseconds(timeoutMs));
    SinkFailureKind kind = SinkFailureKind::None;
    if (!connection.connect(host, port, timeoutMs, kind, error)) return 0;
    // Per-read and per-write timeouts apply on top of the overall deadline set before connecting.
    connection.setTimeouts(timeoutMs, timeoutMs);
    if (tls) {
        Message info;
        if (!connection.startTls(host, kind, info)) {
            error = info;
            return 0;
        }
    }
    // A host containing ':' is taken as an IPv6 literal and put in brackets in the Host header,
    // e.g. "[::1]:8000".
    const std::string request =
        "GET " + path +
        " HTTP/1.0\r\nHost: " + (host.find(':') == std::string::npos ? host : "[" + host + "]") + ":" +
        std::to_string(port) +
        "\r\nUser-Agent: Mozilla/5.0 (compatible; Quillonwave)\r\nConnection: close\r\n\r\n";
    if (!sendAll(connection, request.data(), request.size())) {
        error = Message(KX_MSG("could not send the request"));
        return 0;
    }
    std::string head;
    if (!connection.readHeader(head, kMaxAnswerHeadBytes)) {
        // a server that answers, too slowly, differs from one that never does
        error = connection.deadlinePassed() && connection.bytesReceived() > 0
                    ? Message(KX_MSG("no complete answer within %1 ms"), {std::to_string(timeoutMs)})
                    : Message(KX_MSG("no answer from the server"));
        return 0;
    }
    // The status is the number after the first blank of the head: "HTTP/1.0 200 OK" gives 200, and
    // "ICY 200 OK" gives 200 as well. A head with no blank, or no number there, gives 0.
    const size_t blank = head.find(' ');
    const int status = blank == std::string::npos ? 0 : std::atoi(head.c_str() + blank + 1);
    // Checked before any body is read, so an endless audio stream is never pulled in as a page.
    if (looksLikeAudio(head)) {
        error = Message(KX_MSG("the server sent its audio stream instead of a status page"));
        return 0;
    }
    std::string piece(kReadPieceBytes, '\0');
    while (body.size() <= kMaxBodyBytes) {
        const int64_t got = connection.receive(piece.data(), piece.size());
        if (got <= 0) break;
        body.append(piece.data(), static_cast<size_t>(got));
    }
    // A body cut off by the deadline is discarded rather than handed to a parser half read.
    if (connection.deadlinePassed()) {
        body.clear();
        error = Message(KX_MSG("no complete answer within %1 ms"), {std::to_string(timeoutMs)});
        return 0;
    }
    // The body is kept, but the caller gets 0, which every caller treats as no usable answer.
    if (status == 0) error = Message(KX_MSG("not an HTTP answer"));
    return status;
}

// Visits each "listenurl" key in turn, cuts out the object around it and compares its URL with the
// mount. The first object that matches decides the result: if it has no "listeners" the result is
// none, and later objects are not tried. "listener_peak" is optional.
std::optional<ListenerCount> parseIcecastStatus(const std::string& text, const std::string& mount)
{
    constexpr std::string_view kKey = "\"listenurl\"";
    size_t from = 0;
    // The text never changes inside the loop, so this only makes texts of 10 characters or fewer
    // give none without searching.
    while (text.size() > 10) {
        const size_t found = text.find(kKey, from);
        if (found == std::string::npos) return std::nullopt;
        const auto object = enclosingObject(text, found);
        if (!object) return std::nullopt;
        const auto url = jsonString(*object, "listenurl");
        if (url && mountMatches(*url, mount)) {
            const auto listeners = jsonNumber(*object, "listeners");
            if (!listeners) return std::nullopt;
            ListenerCount count;
            count.listeners = clampCount(*listeners);
            if (const auto peak = jsonNumber(*object, "listener_peak")) count.peak = clampCount(*peak);
            return count;
        }
        from = found + kKey.size();
    }
    return std::nullopt;
}

// JSON keys come first; if "currentlisteners" is absent, the upper-case XML tags are read instead,
// as on the admin viewxml page. A peak is set only when its key or tag is present.
std::optional<ListenerCount> parseShoutcastCounts(const std::string& text)
{
    ListenerCount count;
    if (const auto listeners = jsonNumber(text, "currentlisteners")) {
        count.listeners = clampCount(*listeners);
        if (const auto peak = jsonNumber(text, "peaklisteners")) count.peak = clampCount(*peak);
        return count;
    }
    const auto listeners = xmlTagNumber(text, "CURRENTLISTENERS");
    if (!listeners) return std::nullopt;
    count.listeners = clampCount(*listeners);
    if (const auto peak = xmlTagNumber(text, "PEAKLISTENERS")) count.peak = clampCount(*peak);
    return count;
}

// Returns the counts of the first object whose "id" equals streamId. An object holding "id" but
// some other number is skipped, and the search continues after that key.
std::optional<ListenerCount> parseShoutcastStatistics(const std::string& text, int streamId)
{
    constexpr std::string_view kKey = "\"id\"";
    size_t from = 0;
    while (text.size() >= 4) {
        const size_t found = text.find(kKey, from);
        if (found == std::string::npos) return std::nullopt;
        const auto object = enclosingObject(text, found);
        if (!object) return std::nullopt;
        const auto id = jsonNumber(*object, "id");
        if (id && *id == streamId) return parseShoutcastCounts(*object);
        from = found + kKey.size();
    }
    return std::nullopt;
}

// Drops every "<...>" tag, then reads up to three comma-separated integers from the start of the
// remaining text. Example: "<body>12,1,40,500</body>" becomes "12,1,40,500", which gives numbers
// 12, 1 and 40, so listeners is 12 and peak is 40. An unclosed "<" ends the copy there.
std::optional<ListenerCount> parseSevenHtml(const std::string& text)
{
    std::string plain;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '<') {
            const size_t close = text.find('>', at);
            if (close == std::string::npos) break;
            at = close;
        } else {
            plain += text[at];
        }
    }
    size_t at = plain.find_first_not_of(" \t\r\n");
    std::vector<int64_t> numbers;
    while (at != std::string::npos && at < plain.size() && numbers.size() < 3) {
        // A leading sign or any other non-digit stops the reading, so "-1,2" yields no numbers.
        if (plain[at] < '0' || plain[at] > '9') break;
        char* end = nullptr;
        numbers.push_back(std::strtoll(plain.c_str() + at, &end, 10));
        at = static_cast<size_t>(end - plain.c_str());
        if (at >= plain.size() || plain[at] != ',') break;
        ++at;
    }
    // At least two numbers are needed. With exactly two, only listeners is set and peak keeps its
    // default.
    if (numbers.size() < 2) return std::nullopt;
    ListenerCount count;
    count.listeners = clampCount(numbers[0]);
    if (numbers.size() >= 3) count.peak = clampCount(numbers[2]);
    return count;
}

// Resets result and error first, so a false return leaves the ListenerCount defaults. RTMP and
// Icecast each make one attempt; Shoutcast stops at the first page that both answers 200 and
// parses.
bool fetchListenerStats(int serverType, const ServerAddress& address, int streamId,
                        const std::string& statsService, const std::string& statsName, int64_t timeoutMs,
                        ListenerCount& result, Message& error, const StatsCredentials& credentials)
{
    result = ListenerCount();
    error = Message();
    // Port 0 in the address means the scheme's default port.
    const uint16_t port = address.port != 0 ? address.port : address.defaultPort();
    const bool tls = isSecureScheme(address.scheme);

    if (serverType == kServerRtmp) {
        if (statsService == "mixcloud") return fetchMixcloudListeners(statsName, credentials, result, error);
        if (statsService == "twitch") return fetchTwitchViewers(statsName, credentials, result, error);
        if (statsService == "youtube") return fetchYouTubeViewers(statsName, credentials, result, error);
        error = Message(KX_MSG("no viewer statistics chosen for this server"));
        return false;
    }

    if (serverType == kServerIcecast2) {
        // Hosts recognised as web radio services are asked through their own call with the mount
        // path, not through a status page.
        if (isWebRadioHost(address.host)) return fetchWebRadioListeners(address.path, result, error);
        std::string body;
        const int status =
            fetchStatusPage(address.host, port, "/status-json.xsl", timeoutMs, body, error, tls);
        if (status == 200) {
            if (const auto count = parseIcecastStatus(body, address.path)) {
                result = *count;
                return true;
            }
            error = Message(KX_MSG("no listener count in %1"),
                            {Message(KX_MSG("the Icecast status page for this mount point"))});
            return false;
        }
        // With status 0 the error already set by fetchStatusPage is kept.
        if (status != 0)
            error = Message(KX_MSG("the status page answered HTTP %1"), {std::to_string(status)});
        return false;
    }

    if (serverType != kServerShoutcast1 && serverType != kServerShoutcast2) {
        error = Message(KX_MSG("this server type has no listener count"));
        return false;
    }

    const bool version2 = serverType == kServerShoutcast2;
    // Stream id 0 is asked as stream 1, both in the sid paths and in the statistics lambda.
    const std::string id = std::to_string(streamId == 0 ? 1 : streamId);
    std::vector<ShoutcastTry> tries;
    if (version2) {
        tries.push_back({"/stats?sid=" + id + "&json=1", parseShoutcastCounts});
        tries.push_back({"/statistics?json=1", [streamId](const std::string& text) {
                             return parseShoutcastStatistics(text, streamId == 0 ? 1 : streamId);
                         }});
        tries.push_back({"/7.html?sid=" + id, parseSevenHtml});
    } else {
        tries.push_back({"/7.html", parseSevenHtml});
    }
    // The admin page is added last and only when a password is set; its password is URL-encoded
    // into the query.
    if (!address.password.empty()) {
        const std::string pass = urlEncode(address.password);
        tries.push_back({version2 ? "/admin.cgi?sid=" + id + "&mode=viewxml&page=1&pass=" + pass
                                  : "/admin.cgi?mode=viewxml&pass=" + pass,
                         parseShoutcastCounts, true});
    }

    Message collected;
    std::string body;
    // body is shared across tries; fetchStatusPage clears it at the start of each one.
    for (const ShoutcastTry& attempt : tries) {
        Message tryError;
        const int status = fetchStatusPage(address.host, port, attempt.path, timeoutMs, body, tryError, tls);
        if (status == 200) {
            if (const auto count = attempt.parse(body)) {
                result = *count;
                error = Message();
                return true;
            }
            tryError = version2 ? Message(KX_MSG("no listener count for stream %1"), {id})
                                : Message(KX_MSG("no listener count"));
        } else if (status != 0) {
            tryError = Message::fromText("HTTP " + std::to_string(status));
        }
        // The administration page is never named by its path: that carries the password.
        const Message label = attempt.isAdmin ? Message(KX_MSG("/admin.cgi (with the password)"))
                                              : Message::fromText(attempt.path);
        // Failures are chained into one message, e.g. "/7.html: HTTP 404; /admin.cgi (with the
        // password): no listener count".
        if (collected.isEmpty())
            collected = Message(KX_MSG("%1: %2"), {label, tryError});
        else
            collected = Message(KX_MSG("%1; %2: %3"), {collected, label, tryError});
    }
    error = collected;
    return false;
}

}  // namespace kestrelux
