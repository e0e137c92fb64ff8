/*
 * Converts interleaved float audio between sample rates and channel counts with a Kaiser-windowed
 * sinc polyphase filter. configure reduces the two rates by their gcd to L output phases per M
 * input frames, picks the cutoff and tap count, and, when L is small enough, precomputes one
 * coefficient row per phase plus lane-grouped copies. process maps channels first, appends the
 * frames to a history that persists between calls, emits every output frame whose taps are all
 * present, and drops the history no longer needed. m_outCount and m_base carry the position across
 * calls. Runs of kLanes outputs are computed together with vector arithmetic, and other outputs
 * one frame at a time.
 */
#include "engine/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace kestrelux {

namespace {

constexpr double kKaiserBeta = 8.0;
// Example: a cutoff of 0.5 gives 64 taps on each side, 128 in all.
constexpr double kTapsPerCutoff = 32.0;  // taps per side = ceil(32 / cutoff)

// Output frames computed side by side; plain mul and add, so every lane keeps the order of its sum.
constexpr unsigned kLaneCount = 8;
// A GCC vector type: eight floats with element-wise operators.
typedef float Lanes __attribute__((vector_size(kLaneCount * sizeof(float))));

// All lanes of a group at each input frame multiply the same sample, so the sample is broadcast.
[[gnu::always_inline]] inline void groupSums(const float* coefficients, uint32_t span, const float* x,
                                             size_t channels, uint32_t lanes, float* out)
{
    // Lane i is output frame i of the group; only the group's real lanes are written into the
    // interleaved output.
    const auto store = [&](const Lanes& sums, size_t ch) {
        for (uint32_t lane = 0; lane < lanes; ++lane)
            out[lane * channels + ch] = sums[lane];
    };
    size_t ch = 0;
    // Two channels per pass share each coefficient load.
    for (; ch + 1 < channels; ch += 2) {
        Lanes first = {};
        Lanes second = {};
        for (uint32_t t = 0; t < span; ++t) {
            Lanes c;
            // Each tap holds one row of kLaneCount floats; memcpy makes no alignment assumption
            // about the table.
            std::memcpy(&c, coefficients + static_cast<size_t>(t) * kLaneCount, sizeof c);
            first += c * x[t * channels + ch];
            second += c * x[t * channels + ch + 1];
        }
        store(first, ch);
        store(second, ch + 1);
    }
    // The odd channel left over.
    if (ch < channels) {
        Lanes sums = {};
        for (uint32_t t = 0; t < span; ++t) {
            Lanes c;
            std::memcpy(&c, coefficients + static_cast<size_t>(t) * kLaneCount, sizeof c);
            sums += c * x[t * channels + ch];
        }
        store(sums, ch);
    }
}

// Separate out-of-line copies, so the same inline body is built once for the baseline and once
// with AVX2.
void groupSumsPortable(const float* coefficients, uint32_t span, const float* x, size_t channels,
                       uint32_t lanes, float* out)
{
    groupSums(coefficients, span, x, channels, lanes, out);
}

#if defined(__x86_64__)
// Wider registers where the processor has them; no FMA, which would round differently.
[[gnu::target("avx2")]] void groupSumsAvx2(const float* coefficients, uint32_t span, const float* x,
                                           size_t channels, uint32_t lanes, float* out)
{
    groupSums(coefficients, span, x, channels, lanes, out);
}
#endif

double sinc(double x)
{
    // sin(x)/x tends to 1 at 0; the threshold avoids 0/0.
    return std::fabs(x) < 1e-12 ? 1.0 : std::sin(x) / x;
}

double kaiser(double u, int taps, double i0Beta)
{
    const double r = u / taps;
    // Zero at and beyond taps input frames from the centre; besselI0 of the full beta, passed in
    // as i0Beta, makes the centre value 1.
    return std::fabs(r) < 1.0 ? besselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / i0Beta : 0.0;
}

}  // namespace

// Binary gcd: common factors of two are taken out and restored at the end, and the rest is found
// by halving and subtraction. Example: gcd(48000, 44100) = 300.
uint64_t binaryGcd(uint64_t a, uint64_t b)
{
    if (a == 0) return b;
    if (b == 0) return a;
    int shift = 0;
    while (((a | b) & 1) == 0) {
        a >>= 1;
        b >>= 1;
        ++shift;
    }
    while ((a & 1) == 0)
        a >>= 1;
    while (b != 0) {
        while ((b & 1) == 0)
            b >>= 1;
        if (a > b) std::swap(a, b);
        b -= a;
    }
    return a << shift;
}

// Sums the series of (x/2)^(2k)/(k!)^2, each term being the last one times (x/(2k))^2; it stops
// once a term falls below 1e-12 of the sum, or after 49 terms.
double besselI0(double x)
{
    const double half = x / 2.0;
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        const double factor = half / k;
        term *= factor * factor;
        sum += term;
        if (term < sum * 1e-12) break;
    }
    return sum;
}

bool Resampler::configure(uint32_t inRate, uint16_t inChannels, uint32_t outRate, uint16_t outChannels)
{
    // A zero anywhere returns false and leaves the previous setup untouched.
    if (inRate == 0 || inChannels == 0 || outRate == 0 || outChannels == 0) return false;
    m_inRate = inRate;
    m_inChannels = inChannels;
    m_outRate = outRate;
    m_outChannels = outChannels;
    m_mapped.clear();
    m_table.clear();
    m_groups.clear();
    m_groupTable.clear();
    m_outCount = 0;

    // Example: 44100 to 48000 Hz gives 160 phases with a step of 147 input frames.
    const uint64_t g = binaryGcd(inRate, outRate);
    m_phases = static_cast<uint32_t>(outRate / g);
    m_step = static_cast<uint32_t>(inRate / g);
    // The cutoff is relative to the input Nyquist frequency and is lowered by out/in when
    // downsampling.
    m_cutoff = std::min(static_cast<double>(outRate) / inRate, 1.0) * kPassBand;
    m_taps = static_cast<int>(std::ceil(kTapsPerCutoff / m_cutoff));

    // Holds m_taps frames of silence at the output channel count; m_base of -m_taps means index 0
    // is input frame -m_taps, so the first outputs see zeros before the start.
    m_history.assign(static_cast<size_t>(m_taps) * outChannels, 0.0f);
    m_base = -m_taps;

    // Equal rates are copied by process; with too many phases no table is built and computeFrame
    // computes each coefficient as it goes.
    if (inRate != outRate && m_phases <= kMaxPhases) {
        buildTable();
        buildGroups();
    }
    return true;
}

void Resampler::buildTable()
{
    const int width = 2 * m_taps;
    const double i0Beta = besselI0(kKaiserBeta);
    m_table.resize(static_cast<size_t>(m_phases) * width);
    std::vector<double> phase(static_cast<size_t>(width));
    for (uint32_t p = 0; p < m_phases; ++p) {
        double sum = 0.0;
        for (int j = 1 - m_taps; j <= m_taps; ++j) {
            const double u = j - static_cast<double>(p) / m_phases;  // input samples from the output instant
            const double c = kaiser(u, m_taps, i0Beta) * sinc(std::numbers::pi * m_cutoff * u);
            // Tap t of a row is input offset j = t - m_taps + 1.
            phase[static_cast<size_t>(j + m_taps - 1)] = c;
            sum += c;
        }
        // Each phase passes DC with a gain of exactly 1.
        for (int t = 0; t < width; ++t)
            m_table[static_cast<size_t>(p) * width + t] =
                static_cast<float>(phase[static_cast<size_t>(t)] / sum);
    }
}

void Resampler::buildGroups()
{
    // Output r of a cycle of L outputs has phase r*M mod L and starts r*M div L input frames into the
    // cycle. A group reads from its first lane's first tap; the later lanes' taps are shifted by their
    // offset, with zeros before and after, so all lanes multiply the same input sample at each step.
    const int width = 2 * m_taps;
    const auto offsetOf = [&](uint64_t r) { return r * m_step / m_phases; };
    for (uint32_t first = 0; first < m_phases; first += kLanes) {
        Group group;
        // The last group is short when L is not a multiple of kLanes: 147 phases (48000 to 44100)
        // leave 3 lanes.
        group.lanes = std::min(kLanes, m_phases - first);
        // Example with 160 phases and a step of 147: lanes 0 to 7 have offsets 0 to 1029/160 = 6,
        // so span is width + 6 rows of kLanes floats, zero-filled around each lane's taps.
        group.span = static_cast<uint32_t>(width + offsetOf(first + group.lanes - 1) - offsetOf(first));
        group.offset = m_groupTable.size();
        m_groupTable.resize(m_groupTable.size() + static_cast<size_t>(group.span) * kLanes, 0.0f);
        for (uint32_t lane = 0; lane < group.lanes; ++lane) {
            const uint64_t r = first + lane;
            const uint64_t phase = r * m_step % m_phases;
            const uint64_t shift = offsetOf(r) - offsetOf(first);
            for (int t = 0; t < width; ++t)
                m_groupTable[group.offset + (shift + t) * kLanes + lane] = m_table[phase * width + t];
        }
        m_groups.push_back(group);
    }
}

float Resampler::coefficientOnTheSpot(uint32_t phase, int tap) const
{
    const double u = (tap - m_taps + 1) - static_cast<double>(phase) / m_phases;
    // The same for every instance, since the beta is a constant.
    static const double i0Beta = besselI0(kKaiserBeta);
    return static_cast<float>(sinc(std::numbers::pi * m_cutoff * u) * m_cutoff * kaiser(u, m_taps, i0Beta));
}

void Resampler::computeFrame(uint64_t n, float* out) const
{
    // Output n lies phase/L of a frame after input frame pos. Example with L 160 and M 147: n = 5
    // gives 735, so pos 4 and phase 95. Its taps run from pos - m_taps + 1 to pos + m_taps.
    const uint64_t pos = n * m_step / m_phases;
    const uint32_t phase = static_cast<uint32_t>(n * m_step % m_phases);
    const int width = 2 * m_taps;
    const size_t channels = m_outChannels;
    const float* x =
        m_history.data() + static_cast<size_t>(static_cast<int64_t>(pos) - m_taps + 1 - m_base) * channels;
    if (!m_table.empty()) {
        const float* c = m_table.data() + static_cast<size_t>(phase) * width;
        for (size_t ch = 0; ch < channels; ++ch) {
            float sum = 0.0f;
            for (int t = 0; t < width; ++t)
                sum += c[t] * x[static_cast<size_t>(t) * channels + ch];
            out[ch] = sum;
        }
        return;
    }
    // Each coefficient is computed once per tap and used for every channel.
    std::fill_n(out, channels, 0.0f);
    for (int t = 0; t < width; ++t) {
        const float c = coefficientOnTheSpot(phase, t);
        for (size_t ch = 0; ch < channels; ++ch)
            out[ch] += c * x[static_cast<size_t>(t) * channels + ch];
    }
}

void Resampler::computeGroup(const Group& group, uint64_t firstFrame, float* out) const
{
    // The group reads from its first output's first tap; the lane shifts built into the table
    // cover the rest.
    const uint64_t pos = firstFrame * m_step / m_phases;
    const float* x = m_history.data() +
                     static_cast<size_t>(static_cast<int64_t>(pos) - m_taps + 1 - m_base) * m_outChannels;
    const float* coefficients = m_groupTable.data() + group.offset;
#if defined(__x86_64__)
    // The processor is checked once and the answer is kept.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return groupSumsAvx2(coefficients, group.span, x, m_outChannels, group.lanes, out);
#endif
    groupSumsPortable(coefficients, group.span, x, m_outChannels, group.lanes, out);
}

size_t Resampler::process(const float* input, size_t frames, std::vector<float>& output)
{
    output.clear();
    // output is cleared before any early return, so empty input yields empty output.
    if (m_outChannels == 0 || !input || frames == 0) return 0;
    const size_t channels = m_outChannels;
    // Down to mono, the first two channels are averaged and any others are ignored. Otherwise
    // channel c takes input channel c, or the last input channel when there are fewer: mono to
    // stereo repeats the one channel.
    if (m_inChannels != m_outChannels) {
        m_mapped.resize(frames * channels);
        for (size_t f = 0; f < frames; ++f) {
            const float* in = input + f * m_inChannels;
            float* out = m_mapped.data() + f * channels;
            if (channels == 1) {
                out[0] = m_inChannels == 1 ? in[0] : (in[0] + in[1]) * 0.5f;
            } else {
                for (size_t c = 0; c < channels; ++c)
                    out[c] = in[std::min<size_t>(c, m_inChannels - 1u)];
            }
        }
        input = m_mapped.data();
    }
    // Equal rates copy the mapped frames; the history stays as it is.
    if (m_inRate == m_outRate) {
        output.assign(input, input + frames * channels);
        return frames;
    }

    output.reserve(channels * (frames * m_phases / m_step + 2));
    m_history.insert(m_history.end(), input, input + frames * channels);
    const int64_t held = static_cast<int64_t>(m_history.size() / channels);
    // Output n is ready when its last tap, pos + m_taps, lies inside the history, which ends
    // before m_base + held.
    const auto computable = [&](uint64_t n) {
        return static_cast<int64_t>(n * m_step / m_phases) + m_taps < m_base + held;
    };
    while (computable(m_outCount)) {
        const uint64_t r = m_outCount % m_phases;
        const size_t at = output.size();
        // A group runs only at a multiple of kLanes, so r / kLanes names its table; if its last
        // lane is not ready yet, frames are computed one at a time.
        if (!m_groups.empty() && r % kLanes == 0) {
            const Group& group = m_groups[r / kLanes];
            if (computable(m_outCount + group.lanes - 1)) {
                output.resize(at + group.lanes * channels);
                computeGroup(group, m_outCount, output.data() + at);
                m_outCount += group.lanes;
                continue;
            }
        }
        output.resize(at + channels);
        computeFrame(m_outCount, output.data() + at);
        ++m_outCount;
    }

    // The first input frame the next output still needs; everything before it goes. drop is
    // clamped to what is held.
    const int64_t firstNeeded = static_cast<int64_t>(m_outCount * m_step / m_phases) - m_taps + 1;
    if (m_base < firstNeeded) {
        const int64_t drop = std::min(firstNeeded - m_base, held);
        m_history.erase(m_history.begin(),
                        m_history.begin() + static_cast<ptrdiff_t>(drop * static_cast<int64_t>(channels)));
        m_base += drop;
    }
    return output.size() / channels;
}

}  // namespace kestrelux
