#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrelux {

// Bytes of an NV12 picture: the luma plane, then one interleaved U/V pair per 2 x 2 block.
constexpr size_t nv12Size(unsigned width, unsigned height)
{
    return static_cast<size_t>(width) * height * 3 / 2;
}

// Converts the rows [firstRow rounded down to even, min(height, endRow)) of a B, G, R, X picture into
// an NV12 buffer of the full picture (BT.601 limited range). Chroma is taken from the top-left pixel of
// each 2 x 2 block, not averaged. Other rows of the destination are left as they are.
void bgraToNv12(const uint8_t* source, size_t sourceStrideBytes, unsigned width, unsigned height,
                unsigned firstRow, unsigned endRow, uint8_t* destination);

}  // namespace kestrelux
