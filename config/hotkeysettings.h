#pragma once

#include <string>

namespace kestrelux {

// Global hotkeys as key-sequence texts such as "Ctrl+Alt+R" (config.json key "hotkeys"); empty = none.
struct HotkeySettings {
    std::string connect;
    std::string record;

    bool operator==(const HotkeySettings&) const = default;
};

}  // namespace kestrelux
