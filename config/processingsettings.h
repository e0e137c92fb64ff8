#pragma once

#include "engine/processingparams.h"

#include <string>

namespace kestrelux {

// Configured sound processing (config.json "processing", also per server). The defaults are the
// "normal" preset; "custom" marks values that match no preset. Frequencies in Hz, levels in dB.
struct ProcessingSettings {
    std::string preset = "normal";  // "light", "normal", "loud", "radio" or "custom"
    bool highPassEnabled = true;
    int highPassHz = 70;
    bool levelerEnabled = true;
    float levelerTargetDb = -18.0f;
    float levelerMaxGainDb = 10.0f;
    bool multibandEnabled = false;
    int multibandLowMidHz = 200;
    int multibandMidHighHz = 3000;
    float multibandThresholdLowDb = -24.0f;
    float multibandThresholdMidDb = -24.0f;
    float multibandThresholdHighDb = -26.0f;
    float multibandRatio = 3.0f;
    float multibandMakeupDb = 3.0f;
    bool compressorEnabled = true;
    float compressorThresholdDb = -18.0f;
    float compressorRatio = 3.0f;
    float compressorAttackMs = 10.0f;
    float compressorReleaseMs = 200.0f;
    float compressorMakeupDb = 2.0f;
    bool limiterEnabled = true;
    float limiterCeilingDb = -1.0f;

    bool operator==(const ProcessingSettings&) const = default;
};

// The engine's processing parameters for these settings.
ProcessingParams toProcessingParams(const ProcessingSettings& settings);

}  // namespace kestrelux
