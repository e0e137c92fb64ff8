#pragma once

#include "engine/streammetadata.h"

#include <optional>
#include <string>

namespace kestrelux::metadata {

// Where titles come from when the user does not type them: a now-playing file, a player's window
// title, a TCP port. The main window polls its one source every second. GUI thread only unless an
// implementation says otherwise.
class ITitleSource {
public:
    virtual ~ITitleSource() = default;

    // The title text the source has now (not yet cleaned); none when it has nothing to offer.
    virtual std::optional<std::string> poll() = 0;

    // The tags that belong to the text of the last poll; the cover is a local image path.
    virtual StreamMetadata currentTags() const = 0;
};

}  // namespace kestrelux::metadata
