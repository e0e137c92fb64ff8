#pragma once

#include <string>

namespace kestrelux {

// The sound input (config.json key "audio").
struct AudioSettings {
    std::string deviceId;  // empty = the default device
    // Kept in the file and through every copy; whether a device is captured as loopback follows from
    // the device itself.
    bool loopback = true;
    bool disconnectOnSilence = true;

    bool operator==(const AudioSettings&) const = default;
};

}  // namespace kestrelux
