/*
 * Keeps a ring of mono samples filled by push and turns it, on each bands call, into log-spaced
 * band levels. The ring is copied oldest first through a Hann window under the mutex, then
 * transformed by an in-place radix-2 FFT outside it, and each band takes its loudest bin. The push
 * counter tells whether an earlier cached result still matches the ring.
 */
#include "engine/spectrumtap.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

namespace kestrelux {

namespace {

constexpr size_t kHalf = SpectrumTap::kSize / 2;
constexpr double kLowestHz = 40.0;
constexpr double kHighestHz = 16000.0;
// A unit sine's bin magnitude is about half the window's sum, which is near 1024 for 2048 Hann
// points.
constexpr double kFullScaleMagnitude = 512.0;  // a full-scale sine through the window
constexpr double kFloorDb = 60.0;

using Complex = std::complex<double>;

struct alignas(32) FftBuffer {
    std::array<Complex, SpectrumTap::kSize> data;
};

// Symmetric Hann window.
const std::array<double, SpectrumTap::kSize>& window()
{
    static const auto table = [] {
        std::array<double, SpectrumTap::kSize> w{};
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                        static_cast<double>(SpectrumTap::kSize - 1));
        return w;
    }();
    return table;
}

void fft(std::array<Complex, SpectrumTap::kSize>& x)
{
    const size_t n = x.size();
    // Bit-reversal permutation: j holds i with its bits reversed, advanced by a reversed
    // increment.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        const Complex step(std::cos(angle), std::sin(angle));
        for (size_t start = 0; start < n; start += length) {
            Complex twiddle(1.0, 0.0);
            for (size_t k = 0; k < length / 2; ++k) {
                const Complex even = x[start + k];
                const Complex odd = x[start + k + length / 2] * twiddle;
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
                twiddle *= step;
            }
        }
    }
}

}  // namespace

void SpectrumTap::push(const float* samples, size_t frames, uint16_t channels, unsigned sampleRate)
{
    if (!samples || frames == 0 || channels == 0) return;
    const std::lock_guard lock(m_mutex);
    m_sampleRate = sampleRate;
    for (size_t f = 0; f < frames; ++f) {
        const float* frame = samples + f * channels;
        // Stereo and wider input uses the mean of the first two channels; the others are left out.
        m_ring[m_writePosition] = channels == 1 ? frame[0] : (frame[0] + frame[1]) * 0.5f;
        m_writePosition = (m_writePosition + 1) % kSize;
    }
    ++m_pushCounter;
}

std::vector<float> SpectrumTap::bands(size_t count)
{
    const auto& w = window();
    const auto buffer = std::make_unique<FftBuffer>();
    auto& x = buffer->data;
    unsigned sampleRate = 0;
    uint64_t counter = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (m_pushCounter == m_cacheCounter && m_cache.size() == count) return m_cache;
        sampleRate = m_sampleRate;
        counter = m_pushCounter;
        for (size_t i = 0; i < kSize; ++i)
            x[i] = Complex(m_ring[(m_writePosition + i) % kSize] * w[i], 0.0);
    }
    if (sampleRate == 0 || count == 0) return {};

    fft(x);

    const double fs = sampleRate;
    // Example at 48000 Hz: bins are 23.4375 Hz wide, top is 16000 Hz and r is 400. With 10 bands
    // the first spans 40 to about 72.8 Hz, which covers bins 1 to 3.
    const double binWidth = fs / static_cast<double>(kSize);
    const double top = std::min(fs * 0.5, kHighestHz);
    const double r = top / kLowestHz;
    std::vector<float> levels(count);
    for (size_t l = 0; l < count; ++l) {
        const double from = kLowestHz * std::pow(r, static_cast<double>(l) / static_cast<double>(count));
        const double to = kLowestHz * std::pow(r, static_cast<double>(l + 1) / static_cast<double>(count));
        size_t first = static_cast<size_t>(std::floor(from / binWidth));
        // Bin 0 is the DC offset and is never used. A band stays inside bins 1 to kHalf - 1 and
        // always covers at least one bin.
        if (first == 0)
            first = 1;
        else if (first >= kHalf)
            first = kHalf - 1;
        const double endBin = std::ceil(to / binWidth);
        size_t end = endBin > static_cast<double>(kHalf) ? kHalf : static_cast<size_t>(endBin);
        end = std::clamp(end, first + 1, kHalf);
        double magnitude = 0.0;
        for (size_t bin = first; bin < end; ++bin)
            magnitude = std::max(magnitude, std::abs(x[bin]));
        // Levels in dB against full scale map linearly from -60 dB (0) to 0 dB (1), so -20 dB
        // gives 0.667. The 1e-9 floor keeps log10 away from zero.
        const double db = 20.0 * std::log10(std::max(1e-9, magnitude / kFullScaleMagnitude));
        levels[l] = static_cast<float>(std::clamp((db + kFloorDb) / kFloorDb, 0.0, 1.0));
    }

    const std::lock_guard lock(m_mutex);
    m_cache = levels;
    // The counter taken with the snapshot is stored, so a push during the FFT makes the next call
    // compute again.
    m_cacheCounter = counter;
    return levels;
}

}  // namespace kestrelux
