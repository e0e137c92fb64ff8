#pragma once

#include "output/serveraddress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrelux {

// The server part of a stream output's configuration, handed to every sink. Copied by value.
struct SinkConfig {
    ServerAddress address;
    std::string contentType = "audio/mpeg";  // the encoder's MIME type once the output has started
    std::string stationName;
    std::string description;
    std::string genre;
    std::string url;  // station web address
    uint32_t bitrateKbps = 0;
    uint32_t sampleRateHz = 0;
    uint16_t channels = 0;
    bool isPublic = false;             // list the stream in public directories
    int32_t streamId = 1;              // Shoutcast stream number
    std::vector<uint8_t> stationLogo;  // image file bytes, Shoutcast 2 only
    std::string streamKey;             // RTMP
    bool withVideo = false;            // RTMP: publish a video track too
    int32_t videoBitrateKbps = 2500;
    int64_t connectTimeoutMs = 10000;  // connection set-up and every read
    int64_t sendTimeoutMs = 10000;
};

}  // namespace kestrelux
