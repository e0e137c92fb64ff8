#pragma once

#include "engine/message.h"
#include "output/listenercount.h"
#include "output/serveraddress.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrelux {

// How many listeners (or viewers) one server has now, asked once: the status page of Icecast and
// Shoutcast servers, the web service chosen by statsService ("mixcloud", "twitch", "youtube") for
// RTMP servers. True when a count was found; otherwise result is -1 / -1 and error says why.
// Any thread; each call opens its own connections. A listener-count thread of a stream output.
bool fetchListenerStats(int serverType, const ServerAddress& address, int streamId,
                        const std::string& statsService, const std::string& statsName, int64_t timeoutMs,
                        ListenerCount& result, Message& error, const StatsCredentials& credentials);

// GET path over HTTP/1.0 (TLS when asked), the answer body in body (a little over 64 KiB at most).
// Returns the HTTP status, or 0 when there is no usable answer (error says why).
int fetchStatusPage(const std::string& host, uint16_t port, const std::string& path, int64_t timeoutMs,
                    std::string& body, Message& error, bool tls);

// Parsers of status pages.
std::optional<ListenerCount> parseIcecastStatus(const std::string& text, const std::string& mount);
std::optional<ListenerCount> parseShoutcastCounts(const std::string& text);
std::optional<ListenerCount> parseShoutcastStatistics(const std::string& text, int streamId);
std::optional<ListenerCount> parseSevenHtml(const std::string& text);

}  // namespace kestrelux
