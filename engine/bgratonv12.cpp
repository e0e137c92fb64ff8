/*
 * Converts a band of rows of a BGRA picture into NV12: a full-size luma plane followed by one
 * interleaved chroma plane of half the height. Luma is written for every row. Chroma is written
 * only on even rows, taken from the left pixel of each pair.
 */
#include "engine/bgratonv12.h"

#include <algorithm>

namespace kestrelux {

namespace {

// Arithmetic shifts of negative sums round toward minus infinity, as the formulas assume (C++20).
inline uint8_t lumaOf(int b, int g, int r)
{
    // Fixed point with eight fractional bits, where +128 rounds. Example: white (255,255,255)
    // gives 56228 >> 8 = 219, plus 16 = 235; black gives 16.
    return static_cast<uint8_t>(((25 * b + 129 * g + 66 * r + 128) >> 8) + 16);
}

inline uint8_t blueDifference(int b, int g, int r)
{
    // For a grey pixel the weights sum to zero, so the result is 128.
    return static_cast<uint8_t>(((112 * b - 74 * g - 38 * r + 128) >> 8) + 128);
}

inline uint8_t redDifference(int b, int g, int r)
{
    return static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

}  // namespace

void bgraToNv12(const uint8_t* source, size_t sourceStrideBytes, unsigned width, unsigned height,
                unsigned firstRow, unsigned endRow, uint8_t* destination)
{
    if (!source || !destination) return;
    const size_t lumaSize = static_cast<size_t>(width) * height;
    const unsigned end = std::min(height, endRow);
    // The start is rounded down to an even row so that its chroma row gets written (5 becomes 4);
    // an endRow beyond height is cut to height.
    for (unsigned row = firstRow & ~1u; row < end; ++row) {
        const uint8_t* pixel = source + row * sourceStrideBytes;
        uint8_t* luma = destination + static_cast<size_t>(row) * width;
        // Plain loops over byte lanes: the compiler vectorises them with identical results.
        for (unsigned column = 0; column < width; ++column) {
            const uint8_t* p = pixel + 4 * column;
            luma[column] = lumaOf(p[0], p[1], p[2]);
        }
        if (row % 2 != 0) continue;
        // Chroma row k starts at lumaSize + k * width, with Cb and Cr alternating.
        uint8_t* chroma = destination + lumaSize + static_cast<size_t>(row / 2) * width;
        for (unsigned column = 0; column + 1 < width; column += 2) {
            const uint8_t* p = pixel + 4 * column;
            chroma[column] = blueDifference(p[0], p[1], p[2]);
            chroma[column + 1] = redDifference(p[0], p[1], p[2]);
        }
    }
}

}  // namespace kestrelux
