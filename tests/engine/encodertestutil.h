#pragma once

#include "engine/iencoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kestrelux::testing {

inline std::string toString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Feeds interleaved samples in blocks of blockFrames, then flushes; the whole stream as bytes.
inline bool encodeStream(IEncoder& encoder, const std::vector<float>& samples, size_t blockFrames,
                         std::string& stream)
{
    const size_t channels = encoder.config().channels;
    const size_t frames = samples.size() / channels;
    std::vector<uint8_t> out;
    for (size_t at = 0; at < frames; at += blockFrames) {
        if (!encoder.encode(samples.data() + at * channels, std::min(blockFrames, frames - at), out))
            return false;
        stream += toString(out);
    }
    if (!encoder.flush(out)) return false;
    stream += toString(out);
    return true;
}

// One Ogg page as found in a byte stream, with the packets that end on it.
struct OggPage {
    uint8_t flags = 0;  // 0x01 continued, 0x02 beginning of stream, 0x04 end of stream
    int64_t granule = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    std::vector<std::string> packets;
};

// Splits an Ogg stream into pages and reassembles its packets; false on a malformed page.
inline bool parseOgg(const std::string& stream, std::vector<OggPage>& pages)
{
    auto le = [&](size_t at, int bytes) {
        uint64_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | static_cast<uint8_t>(stream[at + static_cast<size_t>(i)]);
        return value;
    };
    std::string partial;
    size_t at = 0;
    while (at < stream.size()) {
        if (stream.size() - at < 27 || stream.compare(at, 4, "OggS") != 0 || stream[at + 4] != 0)
            return false;
        OggPage page;
        page.flags = static_cast<uint8_t>(stream[at + 5]);
        page.granule = static_cast<int64_t>(le(at + 6, 8));
        page.serial = static_cast<uint32_t>(le(at + 14, 4));
        page.sequence = static_cast<uint32_t>(le(at + 18, 4));
        const size_t segments = static_cast<uint8_t>(stream[at + 26]);
        size_t body = at + 27 + segments;
        if (body > stream.size()) return false;
        for (size_t s = 0; s < segments; ++s) {
            const size_t lace = static_cast<uint8_t>(stream[at + 27 + s]);
            if (body + lace > stream.size()) return false;
            partial.append(stream, body, lace);
            body += lace;
            if (lace < 255) {
                page.packets.push_back(partial);
                partial.clear();
            }
        }
        pages.push_back(page);
        at = body;
    }
    return true;
}

inline uint32_t readLe32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes.at(at + static_cast<size_t>(i)));
    return value;
}

}  // namespace kestrelux::testing
