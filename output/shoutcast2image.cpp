#include "output/shoutcast2image.h"

#include <algorithm>
#include <fstream>

namespace kestrelux {

namespace {

constexpr size_t kImageReadBytes = 16384;
constexpr size_t kMaxImageBytes = 523872;  // Shoutcast 2 carries at most 511.6 KB per image

bool hasSignature(const std::vector<uint8_t>& bytes)
{
    auto startsWith = [&](std::initializer_list<uint8_t> prefix, size_t minimum) {
        return bytes.size() >= minimum && std::equal(prefix.begin(), prefix.end(), bytes.begin());
    };
    return startsWith({0xFF, 0xD8}, 3) || startsWith({0x89, 0x50}, 4) || startsWith({0x42, 0x4D}, 2) ||
           startsWith({0x47, 0x49, 0x46}, 4);
}

}  // namespace

std::vector<uint8_t> loadShoutcast2Image(const std::string& path, Message& error, bool isLogo)
{
    error = Message();
    if (path.empty()) return {};
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = isLogo ? Message(KX_MSG("Station logo not found: %1"), {path})
                       : Message(KX_MSG("cover not found: %1"), {path});
        return {};
    }
    std::vector<uint8_t> bytes;
    char block[kImageReadBytes];
    while (file) {
        file.read(block, sizeof block);
        bytes.insert(bytes.end(), block, block + file.gcount());
        if (bytes.size() > kMaxImageBytes) {
            error =
                isLogo
                    ? Message(KX_MSG("Station logo too large for Shoutcast 2 (more than 511 KB): %1"), {path})
                    : Message(KX_MSG("cover too large for Shoutcast 2 (more than 511 KB): %1"), {path});
            return {};
        }
    }
    if (!hasSignature(bytes)) {
        error = isLogo ? Message(KX_MSG("Station logo is not a JPEG, PNG, GIF or BMP image: %1"), {path})
                       : Message(KX_MSG("cover is not a JPEG, PNG, GIF or BMP image: %1"), {path});
        return {};
    }
    return bytes;
}

}  // namespace kestrelux
