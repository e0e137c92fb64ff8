#pragma once

#include "engine/streammetadata.h"

#include <optional>
#include <string>

namespace kestrelux::metadata {

// Where titles come from: polled by the main window every second.
class ITitleSource {
public:
    virtual ~ITitleSource() = default;
    // The newest title text, or nothing when there is none (yet).
    virtual std::optional<std::string> poll() = 0;
    // Album, cover and year that belong to the last polled text.
    virtual StreamMetadata currentTags() const = 0;

protected:
    ITitleSource() = default;
    ITitleSource(const ITitleSource&) = default;
    ITitleSource& operator=(const ITitleSource&) = default;
};

}  // namespace kestrelux::metadata
