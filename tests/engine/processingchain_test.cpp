/*
 * Tests ProcessingChain and its high-pass, leveler, three-band compressor, compressor and limiter
 * stages over interleaved blocks. Stages switched off must leave samples bit-identical and report
 * zero, and new parameters apply from the next process call. Switching a stage back on starts it
 * fresh, while retuning it keeps its state. Unchanged three-band values keep filter state,
 * non-finite parameters fall back to defaults, and zero channels behave as mono.
 */
#include "engine/processingchain.h"
#include "testsignals.h"

#include <gtest/gtest.h>
#include <limits>

namespace kestrelux {
namespace {

using namespace qwtest::signals;

constexpr size_t kBlock = 1152;

// Music-like test sound: a low tone, a mid tone and a high tone whose level steps up and down.
std::vector<float> programme(size_t frames, int channels = 2)
{
    // The three tones peak together at 0.6. They are scaled by 0.4 for the first 9600 frames, by
    // 2.5 for the next 9600 and so on, giving loud passages up to 1.5 and quiet ones up to 0.24.
    std::vector<float> s = sine(55, 0.3, frames, channels);
    add(s, sine(1000, 0.2, frames, channels));
    add(s, sine(6000, 0.1, frames, channels));
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] *= (f / 9600) % 2 ? 2.5f : 0.4f;
    return s;
}

// Feeds the signal in 1152-frame blocks with a shorter last block, as a streaming caller would.
void runBlocks(ProcessingChain& chain, std::vector<float>& s, int channels = 2)
{
    const size_t frames = s.size() / static_cast<size_t>(channels);
    for (size_t f = 0; f < frames; f += kBlock)
        chain.process(s.data() + f * static_cast<size_t>(channels), std::min(kBlock, frames - f));
}

// Turns on all five stages and leaves every other value at its default.
ProcessingParams everythingOn()
{
    ProcessingParams p;
    p.highPassEnabled = p.levelerEnabled = p.multibandEnabled = p.compressorEnabled = p.limiterEnabled = true;
    return p;
}

TEST(ProcessingChain, EverythingOffLeavesSoundUntouched)
{
    ProcessingChain chain;
    chain.prepare(kRate, 2);
    ProcessingParams on = everythingOn();
    // A -10 dB ceiling makes the limiter act on the warm-up signal, so its state is non-zero
    // before the stages are switched off.
    on.limiterCeilingDb = -10;
    chain.setParams(on);
    std::vector<float> warmUp = programme(framesFor(0.3));
    runBlocks(chain, warmUp);
    EXPECT_GT(chain.limiterReductionDb(), 0.0f);
    // A default record switches every stage off. The output must then equal the input exactly, and
    // every meter must read zero rather than its last value.
    chain.setParams(ProcessingParams{});
    const std::vector<float> in = programme(framesFor(0.3));
    std::vector<float> s = in;
    runBlocks(chain, s);
    EXPECT_EQ(s, in);
    EXPECT_EQ(chain.levelerGainDb(), 0.0f);
    EXPECT_EQ(chain.compressorReductionDb(), 0.0f);
    EXPECT_EQ(chain.multibandReductionDb(), 0.0f);
    EXPECT_EQ(chain.limiterReductionDb(), 0.0f);
}

TEST(ProcessingChain, HighPassRemovesRumbleAndKeepsVoice)
{
    ProcessingChain chain;
    chain.prepare(kRate, 2);
    ProcessingParams p;
    p.highPassEnabled = true;
    chain.setParams(p);
    const size_t frames = framesFor(1.0);
    std::vector<float> s = sine(30, 0.5, frames);
    add(s, sine(1000, 0.5, frames));
    runBlocks(chain, s);
    const size_t tail = framesFor(0.5);
    for (int channel = 0; channel < 2; ++channel) {
        // The 30 Hz rumble must drop by more than 16 dB on each channel, while 1000 Hz stays
        // within 0.05 dB.
        EXPECT_LT(toDb(toneAmplitude(s, 2, 30, frames - tail, tail, channel) / 0.5), -16.0);
        EXPECT_NEAR(toDb(toneAmplitude(s, 2, 1000, frames - tail, tail, channel) / 0.5), 0.0, 0.05);
    }
}

TEST(ProcessingChain, StagesReportWhileOn)
{
    ProcessingChain chain;
    chain.prepare(kRate, 2);
    ProcessingParams p = everythingOn();
    // A -6 dB target makes the leveler raise the programme, and the -10 dB ceiling makes the
    // limiter act. Every meter thus has something to report, and the output peak must stay under
    // the ceiling.
    p.levelerTargetDb = -6;
    p.limiterCeilingDb = -10;
    chain.setParams(p);
    std::vector<float> s = programme(framesFor(1.0));
    runBlocks(chain, s);
    EXPECT_GT(chain.levelerGainDb(), 0.5f);
    EXPECT_GT(chain.multibandReductionDb(), 0.5f);
    EXPECT_GT(chain.compressorReductionDb(), 0.5f);
    EXPECT_GT(chain.limiterReductionDb(), 0.0f);
    EXPECT_LE(peak(s), fromDb(-10.0) * (1 + 1e-6));
}

// Compressor on with a threshold no test tone reaches: its makeup gain shows exactly which record
// a block was processed with.
TEST(ProcessingChain, NewParametersTakeEffectAtTheNextBlock)
{
    struct Case {
        std::vector<float> makeupsSetBetween;
        double expectedGain;
    };
    // Each row gives the makeup values set between two blocks and the gain the second block must
    // show. Only the last of several records counts, and with no change the gain stays 1.
    const Case cases[] = {{{6.0f}, fromDb(6)}, {{6.0f, 12.0f, -6.0f}, fromDb(-6)}, {{}, 1.0}};
    for (const Case& c : cases) {
        ProcessingChain chain;
        chain.prepare(kRate, 2);
        ProcessingParams p;
        p.compressorEnabled = true;
        p.compressorThresholdDb = 0;
        chain.setParams(p);
        std::vector<float> first = sine(440, 0.1, kBlock);
        // The first block is processed before any change, so every change lands between blocks.
        chain.process(first.data(), kBlock);
        for (const float makeup : c.makeupsSetBetween) {
            p.compressorMakeupDb = makeup;
            chain.setParams(p);
        }
        const std::vector<float> in = sine(440, 0.1, kBlock);
        std::vector<float> second = in;
        chain.process(second.data(), kBlock);
        // Every sample from the first one on carries the new gain, so a record never changes
        // partway through a block.
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(second[i], in[i] * c.expectedGain, 1e-6) << i;
    }
}

TEST(ProcessingChain, LimiterSwitchedOnAgainStartsWithFreshDelay)
{
    ProcessingChain chain;
    chain.prepare(kRate, 2);
    ProcessingParams p;
    p.limiterEnabled = true;
    chain.setParams(p);
    // A square wave at amplitude 2 fills the limiter's delay line and drives its gain down.
    std::vector<float> loud = square(1000, 2.0, kBlock);
    chain.process(loud.data(), kBlock);
    p.limiterEnabled = false;
    chain.setParams(p);
    std::vector<float> off = sine(1000, 0.5, kBlock);
    chain.process(off.data(), kBlock);
    p.limiterEnabled = true;
    chain.setParams(p);
    const std::vector<float> in = sine(1000, 0.5, kBlock);
    std::vector<float> on = in;
    chain.process(on.data(), kBlock);
    // 239 frames of the fresh delay line's silence, then the new block undisturbed by the old loud one
    EXPECT_EQ(peak(on, 0, 239 * 2), 0.0);
    // Past the silence the output is the input delayed by 239 frames (478 interleaved samples),
    // with no gain reduction left over from the loud block.
    for (size_t i = 239 * 2; i < on.size(); ++i)
        ASSERT_NEAR(on[i], in[i - 239 * 2], 1e-6) << i;
}

TEST(ProcessingChain, CompressorKeepsReductionOnRetuneAndResetsWhenSwitchedOnAgain)
{
    ProcessingChain chain;
    chain.prepare(kRate, 2);
    ProcessingParams p;
    p.compressorEnabled = true;
    chain.setParams(p);
    std::vector<float> loud = square(100, fromDb(-6), framesFor(0.5));
    runBlocks(chain, loud);
    const float reduction = chain.compressorReductionDb();
    // A -6 dB square wave at 100 Hz must build more than 5 dB of reduction.
    ASSERT_GT(reduction, 5.0f);

    // Retuning while the stage stays on must keep the envelope.
    p.compressorAttackMs = 50;
    chain.setParams(p);
    std::vector<float> silence(2, 0.0f);  // one frame: the envelope moves by one release step only
    chain.process(silence.data(), 1);
    EXPECT_NEAR(chain.compressorReductionDb(), reduction, 0.01);

    // Switching off zeroes the meter, and switching on again starts from zero reduction rather
    // than the old envelope.
    p.compressorEnabled = false;
    chain.setParams(p);
    chain.process(silence.data(), 1);
    EXPECT_EQ(chain.compressorReductionDb(), 0.0f);
    p.compressorEnabled = true;
    chain.setParams(p);
    chain.process(silence.data(), 1);
    EXPECT_EQ(chain.compressorReductionDb(), 0.0f);
}

TEST(ProcessingChain, UnchangedMultibandSettingsKeepFilterStates)
{
    // Two chains fed alike; one gets a new record that leaves the three-band values alone.
    ProcessingChain a;
    ProcessingChain b;
    ProcessingParams p;
    p.multibandEnabled = true;
    for (ProcessingChain* chain : {&a, &b}) {
        chain->prepare(kRate, 2);
        chain->setParams(p);
    }
    std::vector<float> s = programme(framesFor(0.2));
    std::vector<float> t = s;
    runBlocks(a, s);
    runBlocks(b, t);
    // The leveler is off, so this record differs only in a value the three-band stage does not
    // use, and a must keep producing the same samples as b.
    p.levelerTargetDb = -12;
    a.setParams(p);
    s = programme(framesFor(0.2));
    t = s;
    runBlocks(a, s);
    runBlocks(b, t);
    EXPECT_EQ(s, t);
}

TEST(ProcessingChain, NonFiniteValuesAreReplacedByDefaults)
{
    // Every float field of ProcessingParams, paired with its name for the failure message.
    const std::pair<const char*, float ProcessingParams::*> fields[] = {
        {"highPassHz", &ProcessingParams::highPassHz},
        {"levelerTargetDb", &ProcessingParams::levelerTargetDb},
        {"levelerMaxGainDb", &ProcessingParams::levelerMaxGainDb},
        {"levelerMaxCutDb", &ProcessingParams::levelerMaxCutDb},
        {"levelerGateDb", &ProcessingParams::levelerGateDb},
        {"levelerRiseSeconds", &ProcessingParams::levelerRiseSeconds},
        {"levelerFallSeconds", &ProcessingParams::levelerFallSeconds},
        {"levelerWindowMs", &ProcessingParams::levelerWindowMs},
        {"multibandLowMidHz", &ProcessingParams::multibandLowMidHz},
        {"multibandMidHighHz", &ProcessingParams::multibandMidHighHz},
        {"multibandThresholdLowDb", &ProcessingParams::multibandThresholdLowDb},
        {"multibandThresholdMidDb", &ProcessingParams::multibandThresholdMidDb},
        {"multibandThresholdHighDb", &ProcessingParams::multibandThresholdHighDb},
        {"multibandRatio", &ProcessingParams::multibandRatio},
        {"multibandMakeupDb", &ProcessingParams::multibandMakeupDb},
        {"compressorThresholdDb", &ProcessingParams::compressorThresholdDb},
        {"compressorRatio", &ProcessingParams::compressorRatio},
        {"compressorKneeDb", &ProcessingParams::compressorKneeDb},
        {"compressorAttackMs", &ProcessingParams::compressorAttackMs},
        {"compressorReleaseMs", &ProcessingParams::compressorReleaseMs},
        {"compressorMakeupDb", &ProcessingParams::compressorMakeupDb},
        {"limiterCeilingDb", &ProcessingParams::limiterCeilingDb},
        {"limiterLookaheadMs", &ProcessingParams::limiterLookaheadMs},
        {"limiterReleaseMs", &ProcessingParams::limiterReleaseMs},
    };
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    const std::vector<float> in = programme(framesFor(0.25));
    std::vector<float> expected = in;
    ProcessingChain reference;
    reference.prepare(kRate, 2);
    reference.setParams(everythingOn());
    runBlocks(reference, expected);

    // Each field in turn gets NaN, +infinity or -infinity (index modulo 3) while everything else
    // stays as in everythingOn. The output must match the default reference run exactly, so the
    // bad value must act as that field's default.
    for (size_t i = 0; i < std::size(fields); ++i) {
        ProcessingParams p = everythingOn();
        p.*fields[i].second = bad[i % std::size(bad)];
        ProcessingChain chain;
        chain.prepare(kRate, 2);
        chain.setParams(p);
        std::vector<float> s = in;
        runBlocks(chain, s);
        EXPECT_EQ(s, expected) << fields[i].first << " = " << bad[i % std::size(bad)];
    }
}

TEST(ProcessingChain, ZeroChannelsWorkAsMono)
{
    // Both chains get the same mono signal, and the chain prepared with 0 channels must give
    // output identical to the one prepared with 1.
    std::vector<float> mono = programme(framesFor(0.2), 1);
    std::vector<float> zero = mono;
    ProcessingChain one;
    ProcessingChain none;
    one.prepare(kRate, 1);
    none.prepare(kRate, 0);
    one.setParams(everythingOn());
    none.setParams(everythingOn());
    runBlocks(one, mono, 1);
    // runBlocks is told 1 channel for both chains, so both step through the same frames.
    runBlocks(none, zero, 1);
    EXPECT_EQ(mono, zero);
}

}  // namespace
}  // namespace kestrelux
