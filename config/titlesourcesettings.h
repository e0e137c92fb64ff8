#pragma once

#include <string>

namespace kestrelux {

// Where titles come from (config.json key "metadata").
struct TitleSourceSettings {
    std::string source = "manual";  // "manual", "file", "player" or "tcp"
    std::string filePath;
    std::string filePattern = "%artist% - %title%";
    std::string player = "Spotify";
    int tcpPort = 9002;
    bool tcpAnyInterface = false;  // false: only the local machine may send
    std::string coverFolder;
    int settleMs = 2000;

    bool operator==(const TitleSourceSettings&) const = default;
};

}  // namespace kestrelux
