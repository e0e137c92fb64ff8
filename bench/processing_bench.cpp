/*
 * Benchmarks ProcessingChain on ten seconds of generated 48 kHz stereo, either with every stage on
 * or with one stage alone. Each case runs at one block size. The chain keeps its state across
 * iterations, and each iteration processes a fresh copy of the next block of the programme.
 */
#include "engine/processingchain.h"
#include "engine/processingparams.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kChannels = 2;

// Values for the second benchmark argument: kAll turns every stage on, and each other value turns
// on only its own stage.
enum Stages : int64_t {
    kAll = 0,
    kHighPass,
    kLeveler,
    kMultiband,
    kCompressor,
    kLimiter,
};

// Ten seconds of loud, varying stereo sound: tones, noise and level steps, so that every stage works.
const std::vector<float>& programme()
{
    // Built once on first use and shared by every case, so generating it is not timed.
    static const std::vector<float> sound = [] {
        const size_t frames = static_cast<size_t>(kRate) * 10;
        std::vector<float> s(frames * kChannels);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
        for (size_t f = 0; f < frames; ++f) {
            const double t = static_cast<double>(f) / kRate;
            // At 48 kHz, f / 24000 counts half-seconds. Every third half-second is at 1.6, above
            // full scale to drive the limiter and compressor, and the rest are at 0.3.
            const double level = (f / 24000) % 3 == 0 ? 1.6 : 0.3;
            const double tones = 0.4 * std::sin(2 * std::numbers::pi * 60 * t) +
                                 0.3 * std::sin(2 * std::numbers::pi * 880 * t) +
                                 0.2 * std::sin(2 * std::numbers::pi * 5000 * t);
            s[f * 2] = static_cast<float>(level * (tones + noise(random)));
            s[f * 2 + 1] = static_cast<float>(level * (0.8 * tones + noise(random)));
        }
        return s;
    }();
    return sound;
}

kestrelux::ProcessingParams paramsFor(int64_t stages)
{
    kestrelux::ProcessingParams p;
    p.highPassEnabled = stages == kAll || stages == kHighPass;
    p.levelerEnabled = stages == kAll || stages == kLeveler;
    p.multibandEnabled = stages == kAll || stages == kMultiband;
    p.compressorEnabled = stages == kAll || stages == kCompressor;
    p.limiterEnabled = stages == kAll || stages == kLimiter;
    return p;
}

// Counters: frames processed per second of CPU time, and seconds of sound per second of CPU time
// (the multiple of real time at 48 kHz).
void processingChain(benchmark::State& state)
{
    const auto blockFrames = static_cast<size_t>(state.range(0));
    const std::vector<float>& sound = programme();
    const size_t soundFrames = sound.size() / kChannels;
    kestrelux::ProcessingChain chain;
    chain.prepare(kRate, kChannels);
    chain.setParams(paramsFor(state.range(1)));
    std::vector<float> block(blockFrames * kChannels);
    size_t position = 0;
    for (auto _ : state) {
        // Wraps to the start when the next block would run past the end. With 4096-frame blocks,
        // 117 blocks reach frame 479 232, and the last 768 frames are never used.
        if (position + blockFrames > soundFrames) position = 0;
        // process works in place, so the block is refilled from the programme before each call.
        std::memcpy(block.data(), sound.data() + position * kChannels, block.size() * sizeof(float));
        position += blockFrames;
        chain.process(block.data(), blockFrames);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    const auto frames = static_cast<double>(state.iterations()) * static_cast<double>(blockFrames);
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // Frames divided by 48000 give seconds of sound, so this rate is the multiple of real time.
    state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(processingChain)
    ->ArgNames({"frames", "stages"})
    ->Args({1152, kAll})
    ->Args({1152, kHighPass})
    ->Args({1152, kLeveler})
    ->Args({1152, kMultiband})
    ->Args({1152, kCompressor})
    ->Args({1152, kLimiter})
    ->Args({256, kAll})
    ->Args({4096, kAll});

}  // namespace
