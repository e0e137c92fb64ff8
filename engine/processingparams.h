/*
 * Holds every setting of the processing chain together with its default. ProcessingChain puts any
 * float that is not finite back to the default shown here.
 */
#pragma once

namespace kestrelux {

// Every value of the sound processing chain. Frequencies in Hz, levels in dB, times as named.
struct ProcessingParams {
    // All five enabled flags default to false, so a default record leaves the audio unchanged
    // through ProcessingChain::process.
    bool highPassEnabled = false;
    float highPassHz = 80.0f;

    bool levelerEnabled = false;
    float levelerTargetDb = -18.0f;
    float levelerMaxGainDb = 10.0f;
    float levelerMaxCutDb = 10.0f;
    float levelerGateDb = -50.0f;
    float levelerRiseSeconds = 1.5f;
    float levelerFallSeconds = 0.3f;
    float levelerWindowMs = 180.0f;

    bool multibandEnabled = false;
    float multibandLowMidHz = 200.0f;
    float multibandMidHighHz = 3000.0f;
    float multibandThresholdLowDb = -24.0f;
    float multibandThresholdMidDb = -24.0f;
    float multibandThresholdHighDb = -26.0f;
    float multibandRatio = 3.0f;
    float multibandMakeupDb = 3.0f;

    bool compressorEnabled = false;
    float compressorThresholdDb = -18.0f;
    float compressorRatio = 3.0f;
    float compressorKneeDb = 6.0f;
    float compressorAttackMs = 10.0f;
    float compressorReleaseMs = 200.0f;
    float compressorMakeupDb = 0.0f;

    bool limiterEnabled = false;
    float limiterCeilingDb = -1.0f;
    float limiterLookaheadMs = 5.0f;
    float limiterReleaseMs = 100.0f;
};

}  // namespace kestrelux
