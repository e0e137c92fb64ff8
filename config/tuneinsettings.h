#pragma once

#include <string>

namespace kestrelux {

// TuneIn now-playing reports (config.json key "tunein"). The partner key is a secret and lives in the
// credential store.
struct TuneInSettings {
    bool enabled = false;
    std::string stationId;
    std::string partnerId;

    bool operator==(const TuneInSettings&) const = default;
};

}  // namespace kestrelux
