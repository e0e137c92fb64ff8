#pragma once

#include "engine/message.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrelux {

// A cover or station logo for Shoutcast 2: JPEG, PNG, GIF or BMP, at most 523872 bytes. Empty
// with error set when the file cannot be used; empty without error for an empty path.
std::vector<uint8_t> loadShoutcast2Image(const std::string& path, Message& error, bool isLogo);

}  // namespace kestrelux
