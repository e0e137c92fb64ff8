#include "output/serveraddress.h"

#include <cctype>

namespace kestrelux {

namespace {

constexpr uint16_t kHttpPort = 80;
constexpr uint16_t kSecurePort = 443;
constexpr uint16_t kRtmpPort = 1935;

uint16_t defaultPortOf(const std::string& scheme)
{
    if (scheme == "rtmp") return kRtmpPort;
    if (scheme == "https" || scheme == "rtmps") return kSecurePort;
    return kHttpPort;
}

bool parsePort(const std::string& text, uint16_t& port)
{
    if (text.empty() || text.size() > 5) return false;
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

uint16_t ServerAddress::defaultPort() const
{
    return defaultPortOf(scheme);
}

std::string ServerAddress::urlHost() const
{
    return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

std::string ServerAddress::hostHeader() const
{
    if (port == defaultPort()) return urlHost();
    return urlHost() + ":" + std::to_string(port);
}

bool parseServerAddress(const std::string& text, ServerAddress& out, Message& error)
{
    error = Message();
    if (text.empty()) {
        error = Message(KX_MSG("The address is empty."));
        return false;
    }
    ServerAddress parsed;
    std::string rest = text;

    const size_t schemeEnd = rest.find("://");
    if (rest.size() > 2 && schemeEnd != std::string::npos) {
        parsed.scheme = toLower(rest.substr(0, schemeEnd));
        if (parsed.scheme != "http" && parsed.scheme != "https" && parsed.scheme != "rtmp" &&
            parsed.scheme != "rtmps") {
            error = Message(KX_MSG("Unknown scheme '%1'; only http, https, rtmp and rtmps are supported."),
                            {parsed.scheme});
            return false;
        }
        rest.erase(0, schemeEnd + 3);
    }

    const size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        parsed.path = rest.substr(slash);
        rest.erase(slash);
    }
    if (parsed.path.empty() || parsed.path.front() != '/') parsed.path.insert(0, "/");

    const size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        const std::string userInfo = rest.substr(0, at);
        rest.erase(0, at + 1);
        const size_t colon = userInfo.find(':');
        parsed.user = userInfo.substr(0, colon);
        if (colon != std::string::npos) parsed.password = userInfo.substr(colon + 1);
    }

    // "[v6 literal]" with an optional ":port" after the bracket
    std::string bracketed;
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos || close == 1 ||
            rest.find_first_not_of("0123456789abcdefABCDEF:.", 1) != close ||
            (close + 1 < rest.size() && rest[close + 1] != ':')) {
            error = Message(KX_MSG("'%1' is not a valid IPv6 address."), {rest});
            return false;
        }
        bracketed = rest.substr(1, close - 1);
        rest.erase(0, close + 1);
    }

    const size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
        const std::string portText = rest.substr(colon + 1);
        if (!parsePort(portText, parsed.port)) {
            error = Message(KX_MSG("'%1' is not a valid port number."), {portText});
            return false;
        }
        rest.erase(colon);
    } else {
        parsed.port = defaultPortOf(parsed.scheme);
    }

    if (!bracketed.empty()) rest = bracketed;
    if (rest.empty()) {
        error = Message(KX_MSG("No server name in the address."));
        return false;
    }
    parsed.host = toLower(rest);
    out = std::move(parsed);
    return true;
}

std::string ensureSecureScheme(std::string address, bool secure)
{
    if (!secure || address.empty()) return address;
    const std::string lower = toLower(address);
    if (startsWith(lower, "https://") || startsWith(lower, "rtmp://") || startsWith(lower, "rtmps://"))
        return address;
    if (startsWith(lower, "http://")) return address.replace(0, 7, "https://");
    return "https://" + address;
}

std::string toLower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace kestrelux
