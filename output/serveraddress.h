#pragma once

#include "engine/message.h"

#include <cstdint>
#include <string>

namespace kestrelux {

// A server as the user typed it, taken apart: scheme://user:password@host:port/path.
struct ServerAddress {
    std::string scheme = "http";  // lower case: http, https, rtmp or rtmps
    std::string user;
    std::string password;
    std::string host;   // lower case; an IPv6 literal without its brackets
    uint16_t port = 0;  // 1..65535 after a successful parse
    std::string path = "/";

    // 1935 for rtmp, 443 for https and rtmps, else 80.
    uint16_t defaultPort() const;
    // The host as it stands in a URL or a Host header: an IPv6 literal in brackets.
    std::string urlHost() const;
    // The host alone on the scheme's default port, else host:port.
    std::string hostHeader() const;
};

// On failure out is left unchanged and error says why; error is cleared in every case.
// An IPv6 literal is written in brackets ("[::1]:8000"); elsewhere the last colon separates the port.
bool parseServerAddress(const std::string& text, ServerAddress& out, Message& error);

// With secure set, an address without a secure scheme gets "https://" (an rtmp address is kept).
std::string ensureSecureScheme(std::string address, bool secure);

// ASCII lower case, byte by byte.
std::string toLower(std::string text);

}  // namespace kestrelux
