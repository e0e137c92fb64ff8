#pragma once

#include <string>

namespace kestrelux {

// The station's name and details (config.json key "station").
struct StationDetails {
    std::string name;
    std::string slogan;
    std::string website;
    std::string tags;  // genre words
    std::string logo;  // path of the logo image

    bool operator==(const StationDetails&) const = default;
};

}  // namespace kestrelux
