#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrelux::pulse {

// How one sample of a source is stored.
enum class SampleKind {
    None,      // not taken (8-bit, A-law, mu-law, ...)
    Float,     // 32-bit IEEE float, copied
    Int16,     // x 2^-15
    Int24,     // 3 bytes packed, sign-extended, x 2^-23
    Int32,     // x 2^-31
    Int24In32  // 24 bits in the low bytes of a 32-bit word: read as 32 bits with those bits on top
};

struct SampleLayout {
    SampleKind kind = SampleKind::None;
    bool bigEndian = false;
    unsigned bytes = 0;  // per sample
};

// The layout of a pulse sample format (pa_sample_format_t); kind None when it is not taken.
SampleLayout sampleLayoutFor(int paSampleFormat);

// Converts count samples to float by the layout's scale. A straight loop, no allocation.
void convertSamples(const SampleLayout& layout, const void* source, float* destination, size_t count);

}  // namespace kestrelux::pulse
