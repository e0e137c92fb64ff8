// ADTS framing of the AAC encoder's output and the FLV tag bodies made from it and from H.264.
#include "output/flvtags.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace kestrelux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at + flv::kAdtsHeaderBytes <= size;) {
        size_t length = 0;
        const flv::AdtsFrame frame = flv::inspectAdts(data + at, size - at, length);
        if (frame != flv::AdtsFrame::Complete) {
            ++at;
            continue;
        }
        (void)flv::aacFrameBody(2, data + at, length);
        at += length;
    }
    const std::vector<uint8_t> bytes(data, data + size);
    (void)flv::avcSequenceHeader(bytes);
    (void)flv::avcFrameBody(size > 0 && (data[0] & 1), bytes);
    return 0;
}
