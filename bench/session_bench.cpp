// The pump's work for one block: level meter, silence check, the session-wide chain with every stage on,
// the spectrum feed and a FLAC recording. Reported as CPU time per second of audio.
#include "engine/encoderconfig.h"
#include "engine/levelmeter.h"
#include "engine/processingchain.h"
#include "engine/recorder.h"
#include "engine/spectrumtap.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <filesystem>
#include <stdlib.h>

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kBlock = 1152;

void fanOutWithFlacRecording(benchmark::State& state)
{
    char folder[] = "/tmp/qwbench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    kestrelux::ProcessingParams params;
    params.highPassEnabled = params.levelerEnabled = params.multibandEnabled = params.compressorEnabled =
        params.limiterEnabled = true;
    kestrelux::ProcessingChain chain;
    chain.prepare(kRate, 2);
    chain.setParams(params);
    kestrelux::LevelMeter meter;
    kestrelux::SpectrumTap spectrum;
    kestrelux::Recorder recorder;
    kestrelux::Recorder::Config config;
    config.format = kestrelux::kFormatFlac;
    config.encoder.sampleRate = kRate;
    config.directory = folder;
    config.diskWarnBytes = config.diskStopBytes = 0;
    if (!recorder.start(config)) {
        state.SkipWithError("recorder did not start");
        return;
    }
    std::vector<float> block(kBlock * 2);
    std::vector<float> scratch(block.size());
    uint64_t phase = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t i = 0; i < kBlock; ++i, ++phase)
            block[2 * i] = block[2 * i + 1] = 0.3f * static_cast<float>(std::sin(phase * 0.0654));
        state.ResumeTiming();
        meter.update(block.data(), kBlock, 2);
        float peak = 0;
        for (float v : block)
            peak = std::max(peak, std::fabs(v));
        benchmark::DoNotOptimize(peak);
        std::copy(block.begin(), block.end(), scratch.begin());
        chain.process(scratch.data(), kBlock);
        spectrum.push(scratch.data(), kBlock, 2, kRate);
        recorder.write(scratch.data(), kBlock);
    }
    recorder.stop();
    std::filesystem::remove_all(folder);
    // CPU seconds per second of audio = per-block time / block duration
    state.counters["audio_seconds"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kDefaults);
}
BENCHMARK(fanOutWithFlacRecording)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
