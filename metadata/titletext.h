#pragma once

#include "engine/streammetadata.h"

#include <string>
#include <string_view>

namespace kestrelux::metadata {

// Longest title, in bytes, that is published.
inline constexpr size_t kMaxTitleBytes = 255;

// Runs of control characters and blanks become one space between words (none at either end); a
// result longer than kMaxTitleBytes is cut there without splitting a UTF-8 character.
std::string cleanTitle(std::string_view text);

// Artist before the first " - ", title after it, both trimmed of spaces and tabs; without " - " the
// whole text is the title.
StreamMetadata splitArtistTitle(std::string_view text);

// "artist - title", or whichever of the two is set (the artist when the title is empty).
std::string displayTitle(const StreamMetadata& tags);

}  // namespace kestrelux::metadata
