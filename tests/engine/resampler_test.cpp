/*
 * Tests the Resampler's rate and channel conversion. Configuration is derived from the two rates
 * as phases, step, cutoff, taps per side and whether a per-phase coefficient table exists. Every
 * phase must pass DC with gain one, and equal rates must map channels with no delay. Output must
 * not depend on how input is split across calls. Tone level, frequency and rejection are judged
 * with a least-squares sine fit, and the binaryGcd and besselI0 helpers are checked too.
 */
#include "engine/resampler.h"
#include "tests/engine/testsignals.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace kestrelux {
namespace {

// Interleaved test signal: a different deterministic wobble per channel.
std::vector<float> signal(size_t frames, uint16_t channels)
{
    // Interleaved: frame f, channel c sits at f * channels + c; a slow sine whose speed grows with
    // the channel plus a fast one offset by the channel.
    std::vector<float> out(frames * channels);
    for (size_t f = 0; f < frames; ++f)
        for (uint16_t c = 0; c < channels; ++c)
            out[f * channels + c] =
                static_cast<float>(0.6 * std::sin(0.013 * f * (c + 1)) + 0.3 * std::sin(1.7 * f + c));
    return out;
}

struct Tone {
    double amplitude;  // of the sine at the frequency asked for (least-squares fit)
    double residual;   // RMS of everything else
};

// Fits a sine at hz to channel 0 of frames [from, to).
Tone measure(const std::vector<float>& x, uint16_t channels, size_t from, size_t to, double hz, double rate)
{
    // Builds the normal equations for v ≈ a·cos + b·sin over the window: the sums of cos², sin²,
    // cos·sin and of the sample times each.
    double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
    for (size_t i = from; i < to; ++i) {
        const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        const double c = std::cos(phase), s = std::sin(phase), v = x[i * channels];
        cc += c * c;
        ss += s * s;
        cs += c * s;
        xc += v * c;
        xs += v * s;
    }
    // Cramer's rule on that 2x2 system gives the cosine and sine weights a and b.
    const double det = cc * ss - cs * cs;
    const double a = (xc * ss - xs * cs) / det;
    const double b = (xs * cc - xc * cs) / det;
    double squares = 0;
    for (size_t i = from; i < to; ++i) {
        const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        const double e = x[i * channels] - a * std::cos(phase) - b * std::sin(phase);
        squares += e * e;
    }
    // hypot(a, b) is the amplitude whatever the phase; the residual is the RMS of what the fitted
    // sine leaves.
    return {std::hypot(a, b), std::sqrt(squares / static_cast<double>(to - from))};
}

TEST(Resampler, ConfigureRefusesZeroAndKeepsThePrevious)
{
    Resampler r;
    ASSERT_TRUE(r.configure(44100, 2, 48000, 2));
    const uint32_t args[][4] = {
        {0, 2, 48000, 2}, {44100, 0, 48000, 2}, {44100, 2, 0, 2}, {44100, 2, 48000, 0}};
    for (const auto& a : args)
        EXPECT_FALSE(r.configure(a[0], static_cast<uint16_t>(a[1]), a[2], static_cast<uint16_t>(a[3])));
    // Every refused call left the 44100>48000 setup in place: still 160 phases and 1051 frames
    // from 1000.
    EXPECT_EQ(r.phases(), 160u);
    std::vector<float> out;
    const std::vector<float> in = signal(1000, 2);
    EXPECT_EQ(r.process(in.data(), 1000, out), 1051u);
    // out held the previous call's frames, so a null input replaces the contents with nothing
    // rather than appending.
    EXPECT_EQ(r.process(nullptr, 10, out), 0u);
    EXPECT_TRUE(out.empty());
}

TEST(Resampler, RatesGiveTheirPhasesStepsAndFilterLengths)
{
    struct Case {
        uint32_t in, out;
        uint32_t phases, step;
        double cutoff;
        int taps;
        size_t firstOutput;  // frames out of a first call with 1000 frames
        bool table;
    };
    // Phases and step are the rates divided by their gcd: 44100 and 48000 share 300, giving 160
    // and 147. Downsampling scales cutoff and taps: 0.92 × 44100/48000 = 0.84525, and 35 ×
    // 48000/44100 ≈ 38.1, giving 38. For 48000>22050 the gcd is 150, giving 147 phases and a step
    // of 320, with cutoff 0.422625 and 76 taps. Equal rates need one phase, and a gcd of 1 needs
    // 44101 phases; neither builds a table.
    const Case cases[] = {
        {44100, 48000, 160, 147, 0.92, 35, 1051, true},     {48000, 44100, 147, 160, 0.84525, 38, 884, true},
        {48000, 22050, 147, 320, 0.422625, 76, 425, true},  {48000, 48000, 1, 1, 0.92, 35, 1000, false},
        {44100, 44101, 44101, 44100, 0.92, 35, 966, false},  // too many phases for a table
    };
    for (const Case& c : cases) {
        Resampler r;
        ASSERT_TRUE(r.configure(c.in, 1, c.out, 1));
        EXPECT_EQ(r.phases(), c.phases) << c.in << ">" << c.out;
        EXPECT_EQ(r.step(), c.step) << c.in << ">" << c.out;
        EXPECT_NEAR(r.cutoff(), c.cutoff, 1e-12) << c.in << ">" << c.out;
        EXPECT_EQ(r.tapsPerSide(), c.taps) << c.in << ">" << c.out;
        EXPECT_EQ(r.phaseTable().empty(), !c.table);
        std::vector<float> out;
        const std::vector<float> in = signal(1000, 1);
        EXPECT_EQ(r.process(in.data(), 1000, out), c.firstOutput) << c.in << ">" << c.out;
    }
}

TEST(Resampler, EveryPhasePassesDcWithGainOne)
{
    for (const auto& [in, out] : {std::pair{44100u, 48000u}, {48000u, 44100u}, {48000u, 8000u}}) {
        Resampler r;
        ASSERT_TRUE(r.configure(in, 2, out, 2));
        // Row p of the table holds 2 × tapsPerSide coefficients starting at p × width.
        const size_t width = 2 * static_cast<size_t>(r.tapsPerSide());
        for (uint32_t p = 0; p < r.phases(); ++p) {
            double sum = 0;
            for (size_t t = 0; t < width; ++t)
                sum += r.phaseTable()[p * width + t];
            ASSERT_NEAR(sum, 1.0, 1e-5) << in << ">" << out << " phase " << p;
        }
        // A constant stays constant once the filter no longer reaches into the silence before the input.
        const std::vector<float> ones(20000 * 2, 1.0f);
        std::vector<float> y;
        const size_t frames = r.process(ones.data(), 20000, y);
        // Output frames still touched by the silence before the input: 2 × taps input frames
        // scaled by out/in, plus 2. For 44100>48000 that is 70 × 48000 / 44100 = 76, plus 2 = 78
        // frames, counted twice for two channels.
        const size_t settled = 2 * static_cast<size_t>(r.tapsPerSide()) * out / in + 2;
        for (size_t i = settled * 2; i < frames * 2; ++i)
            ASSERT_NEAR(y[i], 1.0f, 2e-6) << in << ">" << out << " sample " << i;
    }
}

TEST(Resampler, EqualRatesMapChannelsWithoutDelay)
{
    struct Case {
        uint16_t in, out;
        std::vector<float> input;
        std::vector<float> expected;
    };
    // 2 to 1 averages, so (0.2 + 0.4) / 2 = 0.3. 1 to 2 copies the sample. 3 to 1 averages only
    // the first two, ignoring 9.0. 6 to 2 keeps the first two channels. 2 to 3 repeats the last
    // channel.
    const Case cases[] = {
        {2, 1, {0.2f, 0.4f, -1.0f, 0.5f}, {0.3f, -0.25f}},
        {1, 2, {0.2f, -0.7f}, {0.2f, 0.2f, -0.7f, -0.7f}},
        {3, 1, {0.2f, 0.4f, 9.0f}, {0.3f}},
        {6, 2, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {0.1f, 0.2f}},
        {2, 3, {0.1f, 0.2f}, {0.1f, 0.2f, 0.2f}},
    };
    for (const Case& c : cases) {
        Resampler r;
        ASSERT_TRUE(r.configure(48000, c.in, 48000, c.out));
        std::vector<float> out;
        EXPECT_EQ(r.process(c.input.data(), c.input.size() / c.in, out), c.input.size() / c.in);
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_FLOAT_EQ(out[i], c.expected[i]) << c.in << ">" << c.out << " sample " << i;
    }
}

TEST(Resampler, PiecesGiveTheSameSamplesAsTheWhole)
{
    struct Case {
        uint32_t in, out;
        uint16_t inChannels, outChannels;
    };
    const Case cases[] = {
        {44100, 48000, 2, 2}, {48000, 44100, 2, 2}, {48000, 22050, 1, 2},
        {32000, 48000, 2, 1}, {48000, 44100, 3, 3}, {44100, 44101, 2, 2},
    };
    // Mixed small and large sizes put piece boundaries at many filter positions; the check below
    // is exact equality, so state carried between calls must give the whole run's samples bit for
    // bit.
    const size_t pieces[] = {1, 7, 1152, 13, 480, 2, 333};
    for (const Case& c : cases) {
        const std::vector<float> in = signal(6000, c.inChannels);
        Resampler whole;
        ASSERT_TRUE(whole.configure(c.in, c.inChannels, c.out, c.outChannels));
        std::vector<float> expected;
        whole.process(in.data(), 6000, expected);

        Resampler chunked;
        ASSERT_TRUE(chunked.configure(c.in, c.inChannels, c.out, c.outChannels));
        std::vector<float> got, part;
        size_t at = 0;
        for (size_t i = 0; at < 6000; ++i) {
            // Cycles through the sizes and clips the last piece to what remains of the 6000
            // frames.
            const size_t n = std::min(pieces[i % std::size(pieces)], 6000 - at);
            chunked.process(in.data() + at * c.inChannels, n, part);
            got.insert(got.end(), part.begin(), part.end());
            at += n;
        }
        ASSERT_EQ(got.size(), expected.size()) << c.in << ">" << c.out;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << c.in << ">" << c.out << " sample " << i;
    }
}

TEST(Resampler, ToneKeepsFrequencyAndLevelAndOutOfBandIsRejected)
{
    struct Case {
        uint32_t in, out;
        double inHz;
        double outHz;           // where the tone (or its alias or image) appears in the output
        double minRejectionDb;  // 0: the tone must pass at its level
    };
    const Case
        cases[] =
            {
                {44100, 48000, 1000, 1000, 0},
                {44100, 48000, 18000, 18000, 0},
                {48000, 44100, 1000, 1000, 0},
                {48000, 44100, 17000, 17000, 0},
                {48000, 44100, 23000, 21100, 85},  // above the new Nyquist frequency: its alias must be gone
                {48000, 44100, 22500, 21600, 85},
                {44100, 48000, 15000, 18900, 70},  // the image of 15 kHz at 29.1 kHz folds to 18.9 kHz
            };
    constexpr double kAmplitude = 0.5;
    for (const Case& c : cases) {
        Resampler r;
        ASSERT_TRUE(r.configure(c.in, 2, c.out, 2));
        const std::vector<float> in = qwtest::signals::sine(c.inHz, kAmplitude, c.in, 2, c.in);  // one second
        std::vector<float> out;
        // The input is c.in frames, one second at the input rate.
        const size_t frames = r.process(in.data(), c.in, out);
        // The steady part: away from the start and from the end of the input.
        const size_t from = frames / 4, to = frames * 3 / 4;
        const Tone tone = measure(out, 2, from, to, c.outHz, c.out);
        if (c.minRejectionDb == 0) {
            EXPECT_NEAR(tone.amplitude, kAmplitude, 0.002) << c.in << ">" << c.out << " " << c.inHz;
            // Nothing else is left: the tone kept its frequency.
            EXPECT_LT(tone.residual, 1e-4) << c.in << ">" << c.out << " " << c.inHz;
        } else {
            // Rejection relative to the input level: 85 dB leaves at most 0.5 × 10^−4.25 ≈ 2.8e-5.
            const double rejectionDb = -20 * std::log10(tone.amplitude / kAmplitude);
            EXPECT_GT(rejectionDb, c.minRejectionDb) << c.in << ">" << c.out << " " << c.inHz;
            std::printf("rejection %u>%u of %.0f Hz: %.1f dB\n", c.in, c.out, c.inHz, rejectionDb);
        }
        // Dropping the first sample puts channel 1 on even indices, so the same fit reads it as
        // channel 0.
        EXPECT_NEAR(
            measure(out, 2, from, to, c.outHz, c.out).amplitude,
            measure(std::vector<float>(out.begin() + 1, out.end()), 2, from, to, c.outHz, c.out).amplitude,
            1e-9)
            << "channels differ";
    }
}

TEST(Resampler, BinaryGcdAndBesselI0)
{
    // A zero argument gives the other value; 2^20 and 96 share only the factor 32.
    const uint64_t gcds[][3] = {{44100, 48000, 300}, {48000, 48000, 48000}, {0, 7, 7},
                                {7, 0, 7},           {17, 13, 1},           {1u << 20, 96, 32}};
    for (const auto& g : gcds)
        EXPECT_EQ(binaryGcd(g[0], g[1]), g[2]) << g[0] << " " << g[1];
    EXPECT_DOUBLE_EQ(besselI0(0), 1.0);
    EXPECT_NEAR(besselI0(8), 427.56411572180474, 1e-9);
    EXPECT_NEAR(besselI0(1), 1.2660658777520082, 1e-12);
}

}  // namespace
}  // namespace kestrelux
