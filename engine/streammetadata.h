#pragma once

#include <string>

namespace kestrelux {

// The title record that travels from the title sources to the servers, the recorder and the video
// picture. All fields UTF-8.
struct StreamMetadata {
    std::string artist;
    std::string title;
    std::string album;
    std::string cover;  // path or address of a cover image; empty when none
    std::string year;
};

}  // namespace kestrelux
