#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

// Float exp and log for the per-frame gain loops of the compressors. They have no branches and no calls,
// so the compiler vectorises loops over them; libm's expf/logf are calls it cannot vectorise. Both stay
// within about one unit in the last place of std::exp/std::log (polynomials after Cephes).
namespace kestrelux::vectormath {

// e^x; saturates to e^-87 and e^88 outside that range (gains far beyond any audio use).
inline float exp(float x)
{
    constexpr float kLog2e = 1.44269504088896341f;
    constexpr float kLn2High = 0.693359375f;  // ln 2 split so that n * kLn2High is exact
    constexpr float kLn2Low = -2.12194440e-4f;
    constexpr float kRoundingShift = 12582912.0f;  // 1.5 * 2^23: adding it rounds to an integer
    x = std::min(std::max(x, -87.0f), 88.0f);
    const float n = (x * kLog2e + kRoundingShift) - kRoundingShift;
    const float r = (x - n * kLn2High) - n * kLn2Low;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const float y = p * r * r + r + 1.0f;
    const float scale = std::bit_cast<float>((static_cast<int32_t>(n) + 127) << 23);
    return y * scale;
}

// ln x for x above 0; +inf stays +inf. Zero, negative and NaN arguments are the caller's to avoid.
inline float log(float x)
{
    constexpr float kSqrtHalf = 0.707106781186547524f;
    constexpr float kLn2High = 0.693359375f;
    constexpr float kLn2Low = -2.12194440e-4f;
    const auto bits = std::bit_cast<int32_t>(x);
    // x = m * 2^e with m in [0.5, 1)
    float e = static_cast<float>((bits >> 23) - 126);
    float m = std::bit_cast<float>((bits & 0x007fffff) | 0x3f000000);
    const bool small = m < kSqrtHalf;  // then take 2m in [sqrt 0.5, 1) * 2 and one exponent less
    e = small ? e - 1.0f : e;
    m = small ? m + m - 1.0f : m - 1.0f;
    const float z = m * m;
    float p = 7.0376836292e-2f;
    p = p * m - 1.1514610310e-1f;
    p = p * m + 1.1676998740e-1f;
    p = p * m - 1.2420140846e-1f;
    p = p * m + 1.4249322787e-1f;
    p = p * m - 1.6668057665e-1f;
    p = p * m + 2.0000714765e-1f;
    p = p * m - 2.4999993993e-1f;
    p = p * m + 3.3333331174e-1f;
    float y = p * m * z;
    y += e * kLn2Low;
    y -= 0.5f * z;
    const float result = (m + y) + e * kLn2High;
    return x > std::numeric_limits<float>::max() ? x : result;
}

}  // namespace kestrelux::vectormath
