#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace kestrelux {

// Where the tests' route variable (kHttpsTestConnectToVariable: "HOST:PORT:127.0.0.1:PORT" entries)
// sends a plain connection to host and port; nothing unless an entry names them and leads to the
// loopback address, so that the variable can never send a request elsewhere.
std::optional<std::pair<std::string, uint16_t>> testRoute(const std::string& host, uint16_t port);

}  // namespace kestrelux
