/*
 * Chooses the capture source from the KESTRELUX_TEST_AUDIO environment variable.
 */
#include "engine/audioinput.h"

#include "engine/pulse/pulsecapturedevice.h"
#include "engine/silentaudioinput.h"

#include <cstdlib>
#include <string>

namespace kestrelux {

std::unique_ptr<IAudioInput> createAudioInput()
{
    const char* value = std::getenv("KESTRELUX_TEST_AUDIO");
    const std::string testAudio = value ? value : "";
    // The value "demo" selects the demo variant; any other value except "0" selects the silent
    // one.
    if (!testAudio.empty() && testAudio != "0")
        return std::make_unique<SilentAudioInput>(testAudio == "demo");
    return std::make_unique<pulse::PulseCaptureDevice>();
}

}  // namespace kestrelux
