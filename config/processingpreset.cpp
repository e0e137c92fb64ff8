/*
 * Builds a preset's settings by starting from the struct's defaults and overwriting only the
 * fields the named branch sets, so every field a branch leaves alone keeps its default value.
 */
#include "config/processingpreset.h"

namespace kestrelux {

ProcessingSettings processingPreset(const std::string& name)
{
    // Unset fields carry over: "radio" keeps the default leveler target of -18 dB, and "loud"
    // keeps the multiband stage off.
    ProcessingSettings preset;  // the defaults are the "normal" preset
    // The comparison is exact, so "Light", "custom" or an empty name pass every branch and return
    // the defaults with preset still "normal".
    if (name == "light") {
        preset.preset = "light";
        preset.highPassHz = 60;
        preset.levelerTargetDb = -20.0f;
        preset.levelerMaxGainDb = 6.0f;
        preset.compressorThresholdDb = -16.0f;
        preset.compressorRatio = 2.0f;
        preset.compressorAttackMs = 20.0f;
        preset.compressorReleaseMs = 300.0f;
        preset.compressorMakeupDb = 1.0f;
    } else if (name == "loud") {
        preset.preset = "loud";
        preset.highPassHz = 80;
        preset.levelerTargetDb = -16.0f;
        preset.levelerMaxGainDb = 12.0f;
        preset.compressorThresholdDb = -20.0f;
        preset.compressorRatio = 4.0f;
        preset.compressorAttackMs = 5.0f;
        preset.compressorReleaseMs = 150.0f;
        preset.compressorMakeupDb = 4.0f;
    } else if (name == "radio") {
        preset.preset = "radio";
        preset.highPassHz = 60;
        preset.levelerMaxGainDb = 12.0f;
        preset.multibandEnabled = true;
        preset.compressorThresholdDb = -12.0f;
        preset.compressorRatio = 2.0f;
        preset.compressorAttackMs = 20.0f;
        preset.compressorReleaseMs = 250.0f;
        preset.compressorMakeupDb = 1.0f;
    }
    return preset;
}

}  // namespace kestrelux
