#pragma once

#include <chrono>
#include <string>

namespace kestrelux::pulse {

// Which sound server to talk to and how long it may take to answer. Never autospawned.
struct PulseServer {
    std::string
        address;  // e.g. "unix:/run/user/1000/pulse/native"; empty: the usual lookup (PULSE_SERVER, ...)
    std::chrono::milliseconds timeout{3000};  // connecting, and each request while opening
};

}  // namespace kestrelux::pulse
