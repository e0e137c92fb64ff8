/*
 * Fetches live audience counts from four web services over HTTPS. Each fetch function clears
 * result and error, checks its inputs, then makes one or more requests under the shared
 * kServiceLimits and reads single fields from the answer. Twitch needs an application token, which
 * is cached per process and fetched once more when it is refused. YouTube resolves a handle to a
 * channel and a channel to its live video, and caches the handle lookup and the last live feed
 * position per process.
 */
#include "metadata/webservicestats.h"

#include "engine/immortal.h"
#include "metadata/curlhttps.h"
#include "metadata/textsearch.h"
#include "output/httptext.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace kestrelux {

namespace {

// A listener count is meant to arrive within the poll's 5 s; the answers are small JSON or a feed.
constexpr HttpsLimits kServiceLimits{5000, size_t{1} << 20};

// Every request in this file goes through here, so a change to kServiceLimits changes the limits
// of every service.
bool serviceRequest(const std::string& host, const std::string& method, const std::string& path,
                    const std::string& contentType, const std::string& body, HttpsResponse& response,
                    Message& error, const std::string& extraHeaders = {})
{
    return httpsRequest(host, method, path, contentType, body, response, error, extraHeaders, {},
                        kServiceLimits);
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

std::string statusText(int status)
{
    return std::to_string(status);
}

// A JSON string body: quotes and backslashes escaped, and control characters too, so that a stray
// one cannot make the request invalid JSON.
std::string jsonEscaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

// Per-process caches of the web services; each lives from first use to the end of the process.
struct TwitchTokenCache {
    // This mutex guards all three fields and is held across the token request itself.
    std::mutex mutex;
    // The credentials the token was issued for; a change in either one makes the cached token
    // unusable.
    std::string clientId;
    std::string clientSecret;
    std::string token;  // empty = none
};

struct YouTubeCaches {
    // Guards only channelForHandle, while positionMutex guards livePosition, so a handle lookup
    // never waits on a position update.
    std::mutex handleMutex;
    std::map<std::string, std::string> channelForHandle;
    std::mutex positionMutex;
    std::map<std::string, size_t> livePosition;  // channel id -> feed position of the last live video
};

TwitchTokenCache& twitchTokenCache()
{
    // also used by listener threads that may outlive main
    static Immortal<TwitchTokenCache> cache([] { return TwitchTokenCache(); });
    return cache.get();
}

YouTubeCaches& youTubeCaches()
{
    static Immortal<YouTubeCaches> caches([] { return YouTubeCaches(); });
    return caches.get();
}

}  // namespace

bool isWebRadioHost(const std::string& host)
{
    const std::string suffix = std::string(".") + kWebRadioDomain;
    // The suffix starts with a dot, so only subdomains match, and a host needs at least one byte
    // before the 8-byte suffix. "laut.fm" itself and "xlaut.fm" do not match; "api.laut.fm" does.
    return host.size() > 8 && host.ends_with(suffix);
}

std::string mixcloudQueryBody(const std::string& userName)
{
    // Only the user name is inserted, escaped by jsonEscaped; $lookup is a GraphQL variable, not
    // C++ formatting.
    return "{\"query\":\"query UserLiveStreamQuery($lookup: UserLookup!) { user: userLookup(lookup: $lookup) "
           "{ "
           "liveStream(isPublic: false) { id name streamStatus plays currentSpectators startedAt } } }\","
           "\"variables\":{\"lookup\":{\"username\":\"" +
           jsonEscaped(userName) + "\"}}}";
}

bool fetchMixcloudListeners(const std::string& userName, const StatsCredentials&, ListenerCount& result,
                            Message& error)
{
    result = ListenerCount();
    error = Message();
    if (userName.empty()) {
        error = Message(KX_MSG("no Mixcloud user name for this server"));
        return false;
    }
    HttpsResponse response;
    if (!serviceRequest(kMixcloudGraphqlHost, "POST", "/graphql", "application/json",
                        mixcloudQueryBody(userName), response, error))
        return false;
    if (!isSuccess(response.status)) {
        error = Message(KX_MSG("Mixcloud answered HTTP %1"), {statusText(response.status)});
        return false;
    }
    const auto status = jsonString(response.body, "streamStatus");
    const auto spectators = jsonNumber(response.body, "currentSpectators");
    // Both fields must be present and the status must be exactly LIVE. Per the message below, an
    // answer can describe an earlier show, so a count alone is not taken.
    if (!status || *status != "LIVE" || !spectators) {
        error = Message(KX_MSG("Mixcloud is not live (it can also return the last show)"));
        return false;
    }
    result.listeners = clampCount(*spectators);
    return true;
}

// Uses the service's own message field when it is present and not empty; for example, status 400
// with a message gives "Twitch answered HTTP 400: " followed by that text. Otherwise only the
// number is shown.
Message twitchErrorMessage(int status, const std::string& body)
{
    const auto text = jsonString(body, "message");
    if (text && !text->empty())
        return Message(KX_MSG("Twitch answered HTTP %1: %2"), {statusText(status), Message::fromText(*text)});
    return Message(KX_MSG("Twitch answered HTTP %1"), {statusText(status)});
}

std::string twitchAppToken(const StatsCredentials& credentials, Message& error)
{
    error = Message();
    TwitchTokenCache& cache = twitchTokenCache();
    // Held across the request: concurrent polls wait for one token instead of asking for several.
    std::lock_guard lock(cache.mutex);
    // The cached token is reused only for the same client id and secret. It is renewed when either
    // differs, or when it was cleared after a 401.
    if (!cache.token.empty() && cache.clientId == credentials.twitchClientId &&
        cache.clientSecret == credentials.twitchClientSecret)
        return cache.token;
    // The token is cleared before asking, so a failed request leaves no token behind and the next
    // call asks again.
    cache.token.clear();
    const std::string body = "client_id=" + urlEncode(credentials.twitchClientId) +
                             "&client_secret=" + urlEncode(credentials.twitchClientSecret) +
                             "&grant_type=client_credentials";
    HttpsResponse response;
    if (!serviceRequest(kTwitchOAuthHost, "POST", "/oauth2/token", "application/x-www-form-urlencoded", body,
                        response, error))
        return {};
    if (!isSuccess(response.status)) {
        error = twitchErrorMessage(response.status, response.body);
        return {};
    }
    const auto token = jsonString(response.body, "access_token");
    if (!token || token->empty()) {
        error = Message(KX_MSG("no Twitch access token in the answer"));
        return {};
    }
    cache.clientId = credentials.twitchClientId;
    cache.clientSecret = credentials.twitchClientSecret;
    cache.token = *token;
    return cache.token;
}

bool fetchTwitchViewers(const std::string& channel, const StatsCredentials& credentials,
                        ListenerCount& result, Message& error)
{
    result = ListenerCount();
    error = Message();
    if (credentials.twitchClientId.empty() || credentials.twitchClientSecret.empty()) {
        error = Message(KX_MSG("fill in the Twitch Client ID and secret in Settings"));
        return false;
    }
    if (channel.empty()) {
        error = Message(KX_MSG("no Twitch channel for this server"));
        return false;
    }
    // At most two tries. A cached token may have expired, so a 401 clears it and the second try
    // fetches a fresh one; a second 401 is reported as refused.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string token = twitchAppToken(credentials, error);
        if (token.empty()) return false;
        HttpsResponse response;
        if (!serviceRequest(kTwitchApiHost, "GET", "/helix/streams?user_login=" + urlEncode(channel), "", "",
                            response, error,
                            "Client-Id: " + credentials.twitchClientId + "\r\nAuthorization: Bearer " +
                                token + "\r\n"))
            return false;
        if (response.status == 401) {
            {
                // The lock is held only for the clear, because the next try's twitchAppToken locks
                // the same mutex, and std::mutex is not recursive.
                TwitchTokenCache& cache = twitchTokenCache();
                std::lock_guard lock(cache.mutex);
                cache.token.clear();
            }
            if (attempt == 0) continue;
            error = Message(KX_MSG("the Twitch token was refused"));
            return false;
        }
        if (!isSuccess(response.status)) {
            error = twitchErrorMessage(response.status, response.body);
            return false;
        }
        // A successful answer without viewer_count is taken as an offline channel.
        const auto viewers = jsonNumber(response.body, "viewer_count");
        if (!viewers) {
            error = Message(KX_MSG("the Twitch channel is not live"));
            return false;
        }
        result.listeners = clampCount(*viewers);
        return true;
    }
    return false;
}

std::vector<std::string> youTubeFeedVideoIds(const std::string& feed)
{
    static constexpr std::string_view kOpen = "<yt:videoId>";
    static constexpr std::string_view kClose = "</yt:videoId>";
    std::vector<std::string> ids;
    size_t at = 0;
    // Collects the text between each open and close tag, resuming after the close tag. An open tag
    // without a close ends the scan and keeps the ids found so far.
    while (true) {
        const size_t open = feed.find(kOpen, at);
        if (open == std::string::npos) break;
        const size_t start = open + kOpen.size();
        const size_t close = feed.find(kClose, start);
        if (close == std::string::npos) break;
        ids.push_back(feed.substr(start, close - start));
        at = close + kClose.size();
    }
    return ids;
}

// Answers from the cache without a request when the handle was resolved before. Otherwise it asks
// the channels API and caches the id only when it starts with UC.
std::optional<std::string> youTubeChannelForHandle(const StatsCredentials& credentials,
                                                   const std::string& handle, Message& error)
{
    error = Message();
    YouTubeCaches& caches = youTubeCaches();
    {
        std::lock_guard lock(caches.handleMutex);
        const auto found = caches.channelForHandle.find(handle);
        if (found != caches.channelForHandle.end()) return found->second;
    }
    HttpsResponse response;
    if (!serviceRequest(kGoogleApisHost, "GET",
                        "/youtube/v3/channels?part=id&forHandle=" + urlEncode(handle) +
                            "&key=" + urlEncode(credentials.youtubeApiKey),
                        "", "", response, error))
        return std::nullopt;
    if (!isSuccess(response.status)) {
        error = Message(KX_MSG("YouTube answered HTTP %1"), {statusText(response.status)});
        return std::nullopt;
    }
    const auto id = jsonString(response.body, "id");
    if (!id || !id->starts_with("UC")) {
        error = Message(KX_MSG("no YouTube channel found for that name"));
        return std::nullopt;
    }
    std::lock_guard lock(caches.handleMutex);
    return caches.channelForHandle.emplace(handle, *id).first->second;
}

bool fetchYouTubeViewers(const std::string& name, const StatsCredentials& credentials, ListenerCount& result,
                         Message& error)
{
    result = ListenerCount();
    error = Message();
    if (credentials.youtubeApiKey.empty()) {
        error = Message(KX_MSG("fill in the YouTube API key in Settings"));
        return false;
    }
    if (name.empty()) {
        error = Message(KX_MSG("no YouTube channel or video for this server"));
        return false;
    }
    // A handle is first turned into a channel id. Any other name is used as it is, and counts as a
    // channel only when it starts with UC.
    std::string id = name;
    if (name.starts_with("@")) {
        const auto channel = youTubeChannelForHandle(credentials, name, error);
        if (!channel) return false;
        id = *channel;
    }

    YouTubeCaches& caches = youTubeCaches();
    struct Candidate {
        std::string videoId;
        size_t position = 0;
    };
    std::vector<Candidate> candidates;
    const bool isChannel = id.size() >= 2 && id.starts_with("UC");
    if (isChannel) {
        HttpsResponse response;
        if (!serviceRequest(kYouTubeWebHost, "GET", "/feeds/videos.xml?channel_id=" + urlEncode(id), "", "",
                            response, error))
            return false;
        if (!isSuccess(response.status)) {
            error = Message(KX_MSG("YouTube answered HTTP %1"), {statusText(response.status)});
            return false;
        }
        const std::vector<std::string> videos = youTubeFeedVideoIds(response.body);
        if (videos.empty()) {
            error = Message(KX_MSG("no video found for this YouTube channel"));
            return false;
        }
        // Starts at the feed position where an earlier poll found the live video, so a stream that
        // keeps its place costs one videos request. A stored position past the end of a now
        // shorter feed falls back to 0.
        size_t start = 0;
        {
            std::lock_guard lock(caches.positionMutex);
            const auto found = caches.livePosition.find(id);
            if (found != caches.livePosition.end() && found->second < videos.size()) start = found->second;
        }
        candidates.push_back({videos[start], start});
        // The second candidate is the next position, wrapping to 0. With 5 videos, start 3 tries 3
        // then 4, and start 4 tries 4 then 0. A feed of one video gives one candidate.
        const size_t next = (start + 1) % videos.size();
        if (next != start) candidates.push_back({videos[next], next});
    } else {
        candidates.push_back({id, 0});
    }

    // Candidates are tried in order, and one whose answer lacks concurrentViewers is skipped. A
    // failed request or a non-2xx status stops the search at once.
    for (const Candidate& candidate : candidates) {
        HttpsResponse response;
        if (!serviceRequest(kGoogleApisHost, "GET",
                            "/youtube/v3/videos?part=liveStreamingDetails&id=" +
                                urlEncode(candidate.videoId) + "&key=" + urlEncode(credentials.youtubeApiKey),
                            "", "", response, error))
            return false;
        if (!isSuccess(response.status)) {
            error = Message(KX_MSG("YouTube answered HTTP %1"), {statusText(response.status)});
            return false;
        }
        const auto viewers = jsonNumber(response.body, "concurrentViewers");
        if (!viewers) continue;
        result.listeners = clampCount(*viewers);
        if (isChannel) {
            std::lock_guard lock(caches.positionMutex);
            caches.livePosition[id] = candidate.position;
        }
        return true;
    }
    error = Message(KX_MSG("this YouTube video is not live"));
    return false;
}

bool fetchWebRadioListeners(const std::string& path, ListenerCount& result, Message& error)
{
    result = ListenerCount();
    error = Message();
    // Leading slashes are dropped, so "/abc" and "//abc" both name abc. A path of only slashes
    // names none.
    const size_t first = path.find_first_not_of('/');
    const std::string station = first == std::string::npos ? std::string() : path.substr(first);
    if (station.empty()) {
        error = Message(KX_MSG("the address names no laut.fm station"));
        return false;
    }
    HttpsResponse response;
    // The station name goes into the path as it is, without percent-encoding.
    if (!serviceRequest(kWebRadioApiHost, "GET", "/station/" + station + "/listeners", "", "", response,
                        error))
        return false;
    if (!isSuccess(response.status)) {
        error = Message(KX_MSG("laut.fm answered HTTP %1"), {statusText(response.status)});
        return false;
    }
    // The answer must be a bare number: leading whitespace is skipped and the next byte must be a
    // digit. strtoll then reads up to the first non-digit, so " 42\n" gives 42.
    const size_t at = response.body.find_first_not_of(" \t\r\n");
    if (at == std::string::npos || response.body[at] < '0' || response.body[at] > '9') {
        error = Message(KX_MSG("no listener count in %1"), {Message(KX_MSG("the answer of laut.fm"))});
        return false;
    }
    result.listeners = clampCount(std::strtoll(response.body.c_str() + at, nullptr, 10));
    return true;
}

}  // namespace kestrelux
