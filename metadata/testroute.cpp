/*
 * Reads the tests' route variable as comma-separated entries and maps a host and port onto a
 * loopback port only when one entry matches them exactly.
 */
#include "metadata/testroute.h"

#include "metadata/curlhttps.h"

#include <cstdlib>
#include <string_view>

namespace kestrelux {

std::optional<std::pair<std::string, uint16_t>> testRoute(const std::string& host, uint16_t port)
{
    const char* value = std::getenv(kHttpsTestConnectToVariable);
    if (!value) return std::nullopt;
    const std::string from = host + ":" + std::to_string(port) + ":127.0.0.1:";
    std::string_view rest = value;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view entry = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (entry.size() <= from.size() || entry.substr(0, from.size()) != from) continue;
        const std::string to(entry.substr(from.size()));
        char* end = nullptr;
        const unsigned long toPort = std::strtoul(to.c_str(), &end, 10);
        if (end == to.c_str() || *end != '\0' || toPort == 0 || toPort > 65535) continue;
        return std::make_pair(std::string("127.0.0.1"), static_cast<uint16_t>(toPort));
    }
    return std::nullopt;
}

}  // namespace kestrelux
