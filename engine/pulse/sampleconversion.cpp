/*
 * Maps pulse sample formats to a layout and converts raw sample bytes of that layout to float.
 * Words are read with memcpy, so input need not be aligned, and byte-swapped only when the
 * stream's order differs from the host's. Integer formats are scaled by the inverse of their
 * negative full scale, so the most negative value maps to exactly -1.0.
 */
#include "engine/pulse/sampleconversion.h"

#include <bit>
#include <cstring>
#include <pulse/sample.h>

namespace kestrelux::pulse {

namespace {

constexpr float kScale15 = 1.0f / 32768.0f;
constexpr float kScale23 = 1.0f / 8388608.0f;
constexpr float kScale31 = 1.0f / 2147483648.0f;

uint32_t word32(const unsigned char* p, bool bigEndian)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return bigEndian == (std::endian::native == std::endian::big) ? v : __builtin_bswap32(v);
}

uint16_t word16(const unsigned char* p, bool bigEndian)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return bigEndian == (std::endian::native == std::endian::big) ? v : __builtin_bswap16(v);
}

}  // namespace

SampleLayout sampleLayoutFor(int paSampleFormat)
{
    switch (paSampleFormat) {
    case PA_SAMPLE_FLOAT32LE:
        return {SampleKind::Float, false, 4};
    case PA_SAMPLE_FLOAT32BE:
        return {SampleKind::Float, true, 4};
    case PA_SAMPLE_S16LE:
        return {SampleKind::Int16, false, 2};
    case PA_SAMPLE_S16BE:
        return {SampleKind::Int16, true, 2};
    case PA_SAMPLE_S24LE:
        return {SampleKind::Int24, false, 3};
    case PA_SAMPLE_S24BE:
        return {SampleKind::Int24, true, 3};
    case PA_SAMPLE_S32LE:
        return {SampleKind::Int32, false, 4};
    case PA_SAMPLE_S32BE:
        return {SampleKind::Int32, true, 4};
    case PA_SAMPLE_S24_32LE:
        return {SampleKind::Int24In32, false, 4};
    case PA_SAMPLE_S24_32BE:
        return {SampleKind::Int24In32, true, 4};
    default:
        // Any other code gives kind None and bytes 0, which is no usable stride.
        return {};
    }
}

void convertSamples(const SampleLayout& layout, const void* source, float* destination, size_t count)
{
    const auto* in = static_cast<const unsigned char*>(source);
    const bool be = layout.bigEndian;
    switch (layout.kind) {
    case SampleKind::Float:
        for (size_t i = 0; i < count; ++i)
            destination[i] = std::bit_cast<float>(word32(in + 4 * i, be));
        break;
    case SampleKind::Int16:
        for (size_t i = 0; i < count; ++i)
            destination[i] = static_cast<float>(static_cast<int16_t>(word16(in + 2 * i, be))) * kScale15;
        break;
    case SampleKind::Int24:
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* p = in + 3 * i;
            const uint32_t low = be ? p[2] : p[0];
            const uint32_t high = be ? p[0] : p[2];
            // The three bytes go into the top 24 bits so the arithmetic shift right by 8
            // sign-extends: little-endian bytes 00 00 80 give top 0x80000000, shifted to -8388608,
            // times 2^-23 is -1.0.
            const uint32_t top = (high << 24) | (uint32_t{p[1]} << 16) | (low << 8);
            destination[i] = static_cast<float>(static_cast<int32_t>(top) >> 8) * kScale23;
        }
        break;
    case SampleKind::Int32:
        for (size_t i = 0; i < count; ++i)
            destination[i] = static_cast<float>(static_cast<int32_t>(word32(in + 4 * i, be))) * kScale31;
        break;
    case SampleKind::Int24In32:
        for (size_t i = 0; i < count; ++i)
            destination[i] = static_cast<float>(static_cast<int32_t>(word32(in + 4 * i, be) << 8)) * kScale31;
        break;
    case SampleKind::None:
        // Unsupported input still yields count floats, as silence, so the destination is always
        // filled.
        std::memset(destination, 0, count * sizeof(float));
        break;
    }
}

}  // namespace kestrelux::pulse
