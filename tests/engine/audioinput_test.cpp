/*
 * Checks the audio input factory and the demo signal. createAudioInput chooses by
 * KESTRELUX_TEST_AUDIO: unset, empty or "0" give the PulseAudio capture device, while "1", "00"
 * and "Demo" give a silent input. Only "demo" in lower case makes that silent input the demo.
 * Every input starts stopped at 48000 Hz stereo.
 */
#include "engine/audioinput.h"
#include "engine/pulse/pulsecapturedevice.h"
#include "engine/silentaudioinput.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kestrelux {
namespace {

TEST(AudioInputFactory, TestAudioVariableChoosesTheInput)
{
    struct Case {
        std::optional<std::string> value;
        bool silent;
        bool demo;
    };
    const Case cases[] = {
        {std::nullopt, false, false}, {"", false, false},    {"0", false, false}, {"1", true, false},
        {"demo", true, true},         {"Demo", true, false}, {"00", true, false},
    };
    for (const Case& c : cases) {
        if (c.value)
            ::setenv("KESTRELUX_TEST_AUDIO", c.value->c_str(), 1);
        else
            ::unsetenv("KESTRELUX_TEST_AUDIO");
        // The variable is read when the input is created, so it is set or removed before each
        // call.
        const std::unique_ptr<IAudioInput> input = createAudioInput();
        const std::string label = c.value.value_or("(unset)");
        ASSERT_NE(input, nullptr) << label;
        const auto* silent = dynamic_cast<const SilentAudioInput*>(input.get());
        EXPECT_EQ(silent != nullptr, c.silent) << label;
        if (silent)
            EXPECT_EQ(silent->isDemo(), c.demo) << label;
        else
            EXPECT_NE(dynamic_cast<const pulse::PulseCaptureDevice*>(input.get()), nullptr) << label;
        EXPECT_FALSE(input->isRunning());
        EXPECT_EQ(input->format(), (AudioFormat{48000, 2})) << label;
    }
    ::unsetenv("KESTRELUX_TEST_AUDIO");
}

TEST(AudioInputFactory, DemoChordHasItsConstants)
{
    // A major chord: 277.18 Hz, 220 Hz and 329.63 Hz, struck every half second, decaying from 0.3.
    const auto chord = [](double t) {
        // The phase within each half second drives the decay, so the envelope restarts at every
        // strike.
        const double p = std::fmod(t, 0.5);
        const double twoPi = 2 * 3.14159265358979323846;
        // The envelope falls from 1 at a strike towards 0.25, and the whole mix is then scaled by
        // 0.3.
        return (0.7 * std::sin(twoPi * 277.18 * t) + std::sin(twoPi * 220 * t) +
                0.5 * std::sin(twoPi * 329.63 * t)) *
               (0.75 * std::exp(-8 * p) + 0.25) * 0.3;
    };
    for (const double t : {0.0, 1.0 / 48000, 0.01, 0.1234, 0.4999, 0.5, 0.75, 1.3, 100.25})
        EXPECT_NEAR(SilentAudioInput::demoSample(t), chord(t), 2e-6) << t;
    // At t = 0 every sine is zero, so the sample must be exactly zero, not merely near it.
    EXPECT_EQ(SilentAudioInput::demoSample(0), 0.0f);
}

}  // namespace
}  // namespace kestrelux
