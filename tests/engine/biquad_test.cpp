#include "engine/biquad.h"
#include "testsignals.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using namespace qwtest::signals;

enum class Design { HighPass, LowPass };

// Butterworth response after the bilinear transform: the analogue one at the warped frequency.
double expectedGainDb(Design design, double cutoffHz, double toneHz, double rate)
{
    const double ratio =
        std::tan(std::numbers::pi * toneHz / rate) / std::tan(std::numbers::pi * cutoffHz / rate);
    const double r4 = std::pow(design == Design::LowPass ? ratio : 1.0 / ratio, 4.0);
    return -10.0 * std::log10(1.0 + r4);
}

TEST(Biquad, ButterworthResponseOnTones)
{
    struct Case {
        Design design;
        double cutoffHz;
        double toneHz;
        double rate;
    };
    const Case cases[] = {
        {Design::HighPass, 80, 30, 48000},    {Design::HighPass, 80, 1000, 48000},
        {Design::HighPass, 70, 30, 44100},    {Design::HighPass, 200, 200, 48000},
        {Design::LowPass, 3000, 1000, 48000}, {Design::LowPass, 3000, 12000, 48000},
        {Design::LowPass, 200, 2000, 48000},
    };
    for (const Case& c : cases) {
        Biquad section;
        if (c.design == Design::HighPass)
            section.designHighPass(c.rate, c.cutoffHz);
        else
            section.designLowPass(c.rate, c.cutoffHz);
        std::vector<float> s = sine(c.toneHz, 0.5, framesFor(1.0, c.rate), 1, c.rate);
        for (float& x : s)
            x = section.tick(x);
        // the second half holds whole periods of every tone here, long after the filter has settled
        const size_t half = s.size() / 2;
        const double got = toDb(toneAmplitude(s, 1, c.toneHz, half, half, 0, c.rate) / 0.5);
        EXPECT_NEAR(got, expectedGainDb(c.design, c.cutoffHz, c.toneHz, c.rate), 0.02)
            << c.cutoffHz << " Hz section, " << c.toneHz << " Hz tone at " << c.rate;
    }
}

TEST(Biquad, CutoffOutsideTheBandPassesUnchanged)
{
    const double cutoffs[] = {0.0, -80.0, 24000.0, 30000.0};
    const std::vector<float> in = sine(1000, 0.7, 4800, 1);
    for (const double cutoff : cutoffs) {
        for (const Design design : {Design::HighPass, Design::LowPass}) {
            Biquad section;
            section.designLowPass(48000, 1000);  // a real design first: the pass-through must replace it
            if (design == Design::HighPass)
                section.designHighPass(48000, cutoff);
            else
                section.designLowPass(48000, cutoff);
            section.reset();
            std::vector<float> out = in;
            for (float& x : out)
                x = section.tick(x);
            EXPECT_EQ(out, in) << cutoff;
        }
    }
}

TEST(Biquad, RedesignKeepsStateAndResetClearsIt)
{
    Biquad kept;
    Biquad fresh;
    kept.designLowPass(48000, 500);
    for (const float x : sine(300, 0.8, 1000, 1))
        kept.tick(x);
    kept.designLowPass(48000, 800);
    fresh.designLowPass(48000, 800);
    // a silent input shows the state alone: the kept section still rings, the fresh one is silent
    EXPECT_NE(kept.tick(0.0f), 0.0f);
    EXPECT_EQ(fresh.tick(0.0f), 0.0f);
    kept.reset();
    EXPECT_EQ(kept.tick(0.0f), 0.0f);
}

}  // namespace
}  // namespace kestrelux
