#include "engine/spectrumtap.h"
#include "testsignals.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using namespace qwtest::signals;

void pushBlocks(SpectrumTap& tap, const std::vector<float>& s, uint16_t channels, unsigned rate)
{
    const size_t frames = s.size() / channels;
    for (size_t f = 0; f < frames; f += 1152)
        tap.push(s.data() + f * channels, std::min<size_t>(1152, frames - f), channels, rate);
}

TEST(SpectrumTap, NothingBeforeFirstPushOrForNoBands)
{
    SpectrumTap tap;
    EXPECT_TRUE(tap.bands(40).empty());
    const std::vector<float> s = sine(1000, 0.5, 1152);
    tap.push(nullptr, 1152, 2, 48000);
    tap.push(s.data(), 0, 2, 48000);
    tap.push(s.data(), 1152, 0, 48000);
    EXPECT_TRUE(tap.bands(40).empty());
    tap.push(s.data(), 1152, 2, 48000);
    EXPECT_TRUE(tap.bands(0).empty());
    EXPECT_EQ(tap.bands(40).size(), 40u);
}

// Band edges lie at 40 * (top / 40)^(l / count) Hz, top = min(rate / 2, 16000): at 48 kHz band 21 of 40
// spans 929..1079 Hz and band 34 spans 6513..7566 Hz.
TEST(SpectrumTap, ToneLandsInItsBand)
{
    struct Case {
        double hz;
        double amplitude;
        unsigned rate;
        uint16_t channels;
        size_t count;
        size_t band;
        double levelMin, levelMax;
    };
    const Case cases[] = {
        {1031.25, 1.0, 48000, 2, 40, 21, 0.995, 1.0},    // on a bin: full scale reads 1
        {1031.25, 0.1, 48000, 2, 40, 21, 0.66, 0.67},    // -20 dB reads 40/60
        {1031.25, 0.001, 48000, 1, 40, 21, 0.0, 0.005},  // -60 dB reads 0
        {1000, 1.0, 48000, 2, 40, 21, 0.97, 1.0},        // between bins: Hann scalloping
        {7500, 0.5, 48000, 2, 40, 34, 0.88, 0.9},       {1000, 1.0, 44100, 1, 40, 21, 0.97, 1.0},
        {1000, 1.0, 22050, 2, 40, 22, 0.97, 1.0},  // top 11025 Hz: band 22 spans 879..1012 Hz
        {1000, 1.0, 48000, 2, 10, 5, 0.97, 1.0},   // band 5 of 10 spans 800..1456 Hz
    };
    for (const Case& c : cases) {
        SpectrumTap tap;
        pushBlocks(tap, sine(c.hz, c.amplitude, 4096, c.channels, c.rate), c.channels, c.rate);
        const std::vector<float> levels = tap.bands(c.count);
        ASSERT_EQ(levels.size(), c.count);
        EXPECT_GE(levels[c.band], c.levelMin) << c.hz << " Hz at " << c.rate;
        EXPECT_LE(levels[c.band], c.levelMax) << c.hz << " Hz at " << c.rate;
        for (size_t l = 0; l < c.count; ++l) {
            EXPECT_LE(levels[l], levels[c.band]) << c.hz << " Hz, band " << l;
            if (l + 3 < c.band || l > c.band + 3) {  // far from the tone: Hann side lobes are low
                EXPECT_LE(levels[l], std::max(0.0f, levels[c.band] - 0.5f)) << c.hz << " Hz, band " << l;
            }
        }
    }
}

TEST(SpectrumTap, SilenceCancellationAndOnlyTheNewestSamplesCount)
{
    SpectrumTap tap;
    pushBlocks(tap, std::vector<float>(4096 * 2, 0.0f), 2, 48000);
    EXPECT_EQ(tap.bands(40), std::vector<float>(40, 0.0f));

    // left = -right mixes to nothing; a third channel is ignored
    std::vector<float> s(4096 * 3);
    for (size_t f = 0; f < 4096; ++f) {
        s[f * 3] = static_cast<float>(std::sin(0.13 * static_cast<double>(f)));
        s[f * 3 + 1] = -s[f * 3];
        s[f * 3 + 2] = 0.9f;
    }
    pushBlocks(tap, s, 3, 48000);
    EXPECT_EQ(tap.bands(40), std::vector<float>(40, 0.0f));

    // a loud tone followed by 2048 silent samples is gone
    pushBlocks(tap, sine(1000, 1.0, 4096, 1), 1, 48000);
    EXPECT_GT(tap.bands(40)[21], 0.9f);
    pushBlocks(tap, std::vector<float>(2048, 0.0f), 1, 48000);
    EXPECT_EQ(tap.bands(40), std::vector<float>(40, 0.0f));
}

TEST(SpectrumTap, RepeatedAskGivesSameLevelsUntilNextPush)
{
    SpectrumTap tap;
    pushBlocks(tap, sine(1000, 1.0, 4096, 2), 2, 48000);
    const std::vector<float> first = tap.bands(40);
    EXPECT_EQ(tap.bands(40), first);
    EXPECT_EQ(tap.bands(20).size(), 20u);
    EXPECT_EQ(tap.bands(40), first);
    pushBlocks(tap, sine(8000, 1.0, 4096, 2), 2, 48000);
    EXPECT_NE(tap.bands(40), first);
}

}  // namespace
}  // namespace kestrelux
