/*
 * Copies the configured processing settings into the engine's parameter struct one field at a
 * time. The preset name has no counterpart and is not carried over.
 */
#include "config/processingsettings.h"

namespace kestrelux {

ProcessingParams toProcessingParams(const ProcessingSettings& settings)
{
    ProcessingParams params;
    params.highPassEnabled = settings.highPassEnabled;
    // Integer frequencies are widened to float for the engine, so 70 becomes 70.0f. No range check
    // or clamping happens here; values pass through as configured.
    params.highPassHz = static_cast<float>(settings.highPassHz);
    params.levelerEnabled = settings.levelerEnabled;
    params.levelerTargetDb = settings.levelerTargetDb;
    params.levelerMaxGainDb = settings.levelerMaxGainDb;
    params.multibandEnabled = settings.multibandEnabled;
    // The two crossover frequencies are converted the same way, and their order (defaults 200 and
    // 3000 Hz) is not checked here.
    params.multibandLowMidHz = static_cast<float>(settings.multibandLowMidHz);
    params.multibandMidHighHz = static_cast<float>(settings.multibandMidHighHz);
    params.multibandThresholdLowDb = settings.multibandThresholdLowDb;
    params.multibandThresholdMidDb = settings.multibandThresholdMidDb;
    params.multibandThresholdHighDb = settings.multibandThresholdHighDb;
    params.multibandRatio = settings.multibandRatio;
    params.multibandMakeupDb = settings.multibandMakeupDb;
    params.compressorEnabled = settings.compressorEnabled;
    params.compressorThresholdDb = settings.compressorThresholdDb;
    params.compressorRatio = settings.compressorRatio;
    params.compressorAttackMs = settings.compressorAttackMs;
    params.compressorReleaseMs = settings.compressorReleaseMs;
    params.compressorMakeupDb = settings.compressorMakeupDb;
    params.limiterEnabled = settings.limiterEnabled;
    params.limiterCeilingDb = settings.limiterCeilingDb;
    return params;
}

}  // namespace kestrelux
