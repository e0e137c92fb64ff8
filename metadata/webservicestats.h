#pragma once

#include "engine/message.h"
#include "output/listenercount.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrelux {

// Hosts of the web services that count an audience (all reached on port 443).
inline constexpr const char* kMixcloudGraphqlHost = "app.mixcloud.com";
inline constexpr const char* kTwitchApiHost = "api.twitch.tv";
inline constexpr const char* kTwitchOAuthHost = "id.twitch.tv";
inline constexpr const char* kYouTubeWebHost = "www.youtube.com";
inline constexpr const char* kGoogleApisHost = "www.googleapis.com";
inline constexpr const char* kWebRadioApiHost = "api.laut.fm";
// Icecast servers under this domain are counted through the host's API, not the status page.
inline constexpr const char* kWebRadioDomain = "laut.fm";

// Each returns true when a count was found (listeners only; these services give no peak). On a
// failure the result stays -1 / -1 and error says why. Any thread; the Twitch token and the
// YouTube lookups are kept per process under their own locks.
bool fetchMixcloudListeners(const std::string& userName, const StatsCredentials& credentials,
                            ListenerCount& result, Message& error);
bool fetchTwitchViewers(const std::string& channel, const StatsCredentials& credentials,
                        ListenerCount& result, Message& error);
// name: a handle ("@name"), a channel id ("UC...") or a video id.
bool fetchYouTubeViewers(const std::string& name, const StatsCredentials& credentials, ListenerCount& result,
                         Message& error);
// path: the server address's path, which names the station.
bool fetchWebRadioListeners(const std::string& path, ListenerCount& result, Message& error);

// True when host lies under the web-radio host's domain.
bool isWebRadioHost(const std::string& host);

// The GraphQL request for a user's live stream, as compact JSON.
std::string mixcloudQueryBody(const std::string& userName);
// The cached application token, or a new one; empty on failure (error says why).
std::string twitchAppToken(const StatsCredentials& credentials, Message& error);
Message twitchErrorMessage(int status, const std::string& body);
std::optional<std::string> youTubeChannelForHandle(const StatsCredentials& credentials,
                                                   const std::string& handle, Message& error);
// The video ids of a channel feed, in feed order.
std::vector<std::string> youTubeFeedVideoIds(const std::string& feed);

}  // namespace kestrelux
