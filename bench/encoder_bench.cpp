/*
 * Google Benchmark timing of each encoder on one second of synthetic stereo at 128 kbps, fed in
 * 1152-frame blocks as in streaming. Each format code from Mp3 through Aac becomes its own case.
 */
#include "engine/iencoder.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr size_t kBlockFrames = 1152;

// One second of a music-like stereo signal: a few partials, a slow tremolo and some noise.
std::vector<float> musicLikeSecond(uint32_t rate)
{
    // The samples are interleaved stereo, two per frame. The right channel is detuned by 1.003 and
    // phase-shifted, so the channels differ. The fixed seed 7 gives the same signal on every run.
    std::vector<float> samples(2 * size_t{rate});
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    for (size_t i = 0; i < rate; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double tremolo = 0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * 3.0 * t);
        double left = 0.0;
        double right = 0.0;
        for (const double hz : {110.0, 220.0, 330.0, 523.25, 659.25, 1318.5}) {
            left += std::sin(2.0 * std::numbers::pi * hz * t) / 6.0;
            right += std::sin(2.0 * std::numbers::pi * hz * 1.003 * t + 0.5) / 6.0;
        }
        samples[2 * i] = static_cast<float>(0.7 * tremolo * left) + noise(random);
        samples[2 * i + 1] = static_cast<float>(0.7 * tremolo * right) + noise(random);
    }
    return samples;
}

// CPU time per iteration = CPU time per second of audio, in steady streaming.
void encodeOneSecond(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    const auto encoder = kestrelux::createEncoder(format);
    kestrelux::EncoderConfig config;
    config.sampleRate = format == kestrelux::kFormatOpus ? 48000 : 44100;  // Opus takes no 44.1 kHz
    config.bitrateKbps = 128;
    if (!encoder || !encoder->open(config)) {
        state.SkipWithError("encoder did not open");
        return;
    }
    state.SetLabel(encoder->displayName() + " " + std::to_string(config.sampleRate) + " Hz");
    const std::vector<float> second = musicLikeSecond(config.sampleRate);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        for (size_t at = 0; at < config.sampleRate; at += kBlockFrames) {
            // The last block is shorter: 44100 leaves 324 frames after 38 full blocks, and 48000
            // leaves 768 after 41.
            const size_t frames = std::min<size_t>(kBlockFrames, config.sampleRate - at);
            if (!encoder->encode(second.data() + 2 * at, frames, out)) state.SkipWithError("encode failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    // Iterations as a rate give seconds of audio encoded per second of measured time, which is the
    // multiple of real time.
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(encodeOneSecond)
    ->ArgName("format")
    ->DenseRange(kestrelux::kFormatMp3, kestrelux::kFormatAac)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
