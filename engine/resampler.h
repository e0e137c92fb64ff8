#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrelux {

// Converts interleaved float audio between sample rates and channel counts with a polyphase
// windowed-sinc filter (Kaiser window, beta 8). Output lags input by tapsPerSide() input frames; a
// stream fed in pieces of any size gives the same samples as the stream fed at once.
// Not thread-safe: an instance belongs to one thread.
class Resampler {
public:
    static constexpr uint32_t kMaxPhases = 4096;  // larger phase counts compute coefficients per tap
    static constexpr double kPassBand = 0.92;     // of the lower Nyquist frequency

    // False when any argument is 0 (the previous configuration stays). Otherwise starts afresh.
    bool configure(uint32_t inRate, uint16_t inChannels, uint32_t outRate, uint16_t outChannels);
    // Replaces output with the frames that became computable; returns their number.
    size_t process(const float* input, size_t frames, std::vector<float>& output);

    uint32_t phases() const { return m_phases; }
    uint32_t step() const { return m_step; }
    double cutoff() const { return m_cutoff; }
    int tapsPerSide() const { return m_taps; }
    // Empty at equal rates and above kMaxPhases phases; else phases() rows of 2 * tapsPerSide().
    const std::vector<float>& phaseTable() const { return m_table; }

private:
    // Consecutive output frames computed side by side; lane k of a group is output frame first + k.
    static constexpr unsigned kLanes = 8;
    struct Group {
        uint32_t lanes = 0;  // output frames in this group (the last group of a cycle may be short)
        uint32_t span = 0;   // input frames read, from the first lane's first tap
        size_t offset = 0;   // into m_groupTable, span * kLanes floats, lane-interleaved
    };

    void buildTable();
    void buildGroups();
    float coefficientOnTheSpot(uint32_t phase, int tap) const;
    // Output frame n into out, one sample per channel; reads history from the frame pos - N + 1.
    void computeFrame(uint64_t n, float* out) const;
    void computeGroup(const Group& group, uint64_t firstFrame, float* out) const;

    uint32_t m_inRate = 0;
    uint16_t m_inChannels = 0;
    uint32_t m_outRate = 0;
    uint16_t m_outChannels = 0;
    uint32_t m_phases = 1;  // L = outRate / gcd
    uint32_t m_step = 1;    // M = inRate / gcd
    double m_cutoff = kPassBand;
    int m_taps = 0;  // per side; the filter has 2N taps
    std::vector<float> m_table;
    std::vector<Group> m_groups;  // one per kLanes outputs of a cycle of L outputs
    std::vector<float> m_groupTable;
    std::vector<float> m_mapped;
    std::vector<float> m_history;  // interleaved in the output layout
    int64_t m_base = 0;            // input index of the first history frame
    uint64_t m_outCount = 0;
};

// Greatest common divisor by the binary method; gcd(0, b) = b.
uint64_t binaryGcd(uint64_t a, uint64_t b);
// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0(double x);

}  // namespace kestrelux
