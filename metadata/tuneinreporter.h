#pragma once

#include "engine/message.h"

#include <cstdint>
#include <string>

namespace kestrelux {

class Cancellation;

// Reports each published title to TuneIn's now-playing interface for broadcasters: one plain HTTP
// GET per title, no retry. Holds no state between sends, so any thread may send, and several sends
// may overlap.
struct TuneInReporter {
    static constexpr const char* kDefaultHost = "air.radiotime.com";
    static constexpr int64_t kTimeoutMs = 5000;

    std::string stationId;
    std::string partnerId;
    std::string partnerKey;  // the user's secret: only ever in the request line
    // Where TuneIn listens; tests point it at a server of their own.
    std::string host = kDefaultHost;
    uint16_t port = 80;

    // The whole request; every value percent-encoded, the album left out when empty.
    std::string buildRequest(const std::string& artist, const std::string& title, const std::string& album) const;
    // True when TuneIn answered 200; otherwise error says why. Blocks up to the time-outs, or until
    // cancelled.
    bool send(const std::string& artist, const std::string& title, const std::string& album, Message& error,
              Cancellation* cancellation = nullptr) const;
};

}  // namespace kestrelux
