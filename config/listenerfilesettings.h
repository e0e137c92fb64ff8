#pragma once

#include <string>

namespace kestrelux {

// The listeners.txt file (config.json key "listenerFile").
struct ListenerFileSettings {
    bool enabled = false;
    std::string directory;

    bool operator==(const ListenerFileSettings&) const = default;
};

}  // namespace kestrelux
