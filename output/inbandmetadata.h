#pragma once

#include "engine/streammetadata.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kestrelux {

// The title slot of a sink that sends titles inside its stream. The stream output's title thread
// writes it under the mutex; the sink, on the sender thread, is the only reader.
struct InbandMetadata {
    std::mutex mutex;
    bool pending = false;   // a title (with its cover) waits to be sent
    bool hasTitle = false;  // set once; after a reconnect the sink sends the last title again
    std::string artist;
    std::string title;
    std::string album;
    std::string cover;
    std::string year;
    std::vector<uint8_t> image;  // the cover image file's bytes; empty when there is none

    // Title thread: takes the title and its cover's bytes and marks them to be sent.
    void place(const StreamMetadata& metadata, std::vector<uint8_t> coverImage)
    {
        std::lock_guard lock(mutex);
        artist = metadata.artist;
        title = metadata.title;
        album = metadata.album;
        cover = metadata.cover;
        year = metadata.year;
        image = std::move(coverImage);
        pending = true;
        hasTitle = true;
    }
};

}  // namespace kestrelux
