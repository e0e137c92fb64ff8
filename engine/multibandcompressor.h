#pragma once

#include "engine/biquad.h"
#include "engine/compressor.h"

#include <array>
#include <cstddef>
#include <vector>

namespace kestrelux {

struct MultibandSettings {
    float lowMidHz = 200.0f;
    float midHighHz = 3000.0f;
    float thresholdLowDb = -24.0f;
    float thresholdMidDb = -24.0f;
    float thresholdHighDb = -26.0f;
    float ratio = 3.0f;
    float makeupDb = 3.0f;
};

// Three-band compressor: Linkwitz-Riley crossovers (fourth order), one compressor per band, bands summed.
class MultibandCompressor {
public:
    void prepare(double sampleRate, int channels);
    // Keeps the filter states and the band envelopes; redesigns the crossovers only when they move.
    void configure(const MultibandSettings& settings);
    void process(float* samples, size_t frames);
    void reset();

    // Largest gain reduction of the three bands in dB, 0 when none reduces.
    float reduction() const;

    // The crossovers in use after clamping to what the sample rate allows.
    double lowCrossoverHz() const { return m_lowCrossoverHz; }
    double highCrossoverHz() const { return m_highCrossoverHz; }

private:
    // The filters run on two channels at once, one in each lane (the second lane idles for an odd last
    // channel). Filter arithmetic stays in double, each section's output rounded to float as before.
    using Lanes = double __attribute__((vector_size(16)));
    struct LaneCoefficients {
        Lanes b0, b1, b2, a1, a2;
    };
    struct LaneState {
        Lanes z1, z2;
    };
    // In pairs: low-pass lo, high-pass lo, low-pass hi, high-pass hi, and the low band's all-pass at hi
    // (low-pass hi + high-pass hi).
    static constexpr size_t kSections = 12;
    using PairStates = std::array<LaneState, kSections>;

    void designCrossovers();
    void configureBands();
    // Splits frames [0, frames) of samples into the three band buffers.
    void splitBands(const float* samples, size_t frames);

    MultibandSettings m_settings;
    double m_sampleRate = 48000.0;
    int m_channels = 2;
    std::array<Biquad, kSections> m_designs;  // the same for every channel
    std::array<LaneCoefficients, kSections> m_coefficients{};
    std::vector<PairStates> m_states;  // one per pair of channels
    Compressor m_low;
    Compressor m_mid;
    Compressor m_high;
    std::vector<float> m_lowBand;
    std::vector<float> m_midBand;
    std::vector<float> m_highBand;
    double m_lowCrossoverHz = 0.0;
    double m_highCrossoverHz = 0.0;
};

}  // namespace kestrelux
