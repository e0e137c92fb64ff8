#pragma once

#include <cstdint>
#include <string>

namespace kestrelux {

// Listeners (or viewers) of one server now; -1 = unknown.
struct ListenerCount {
    int32_t listeners = -1;
    int32_t peak = -1;
};

// Secrets of the web services that count viewers; used only in their requests, never in messages.
struct StatsCredentials {
    std::string twitchClientId;
    std::string twitchClientSecret;
    std::string youtubeApiKey;
};

}  // namespace kestrelux
