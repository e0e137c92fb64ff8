#pragma once

#include "engine/audioinput.h"
#include "engine/pulse/pulseserver.h"

#include <vector>

namespace kestrelux::pulse {

// Capture devices (sources that are not monitors) first, then loopback devices (sinks, under their own
// name: the settings dialog adds "(loopback)" in the interface's language). Empty when no server answers
// within its time-out; never starts a server.
std::vector<AudioDevice> listAudioDevices(const PulseServer& server = {});

}  // namespace kestrelux::pulse
