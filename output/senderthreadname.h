#pragma once

#include <string>

namespace kestrelux {

// The name of a stream output's sender thread, so that a debugger or top tells the servers apart:
// "qw-" and the server's name cut to fit the system's 15 bytes, never inside a UTF-8 character;
// control characters become '_'. "qw-sender" for an empty name.
std::string senderThreadName(const std::string& serverName);

}  // namespace kestrelux
