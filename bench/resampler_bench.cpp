#include "engine/resampler.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <samplerate.h>
#include <soxr.h>
#include <vector>

// Stereo conversions in blocks of 1152 frames; items are input frames, so items per second is the
// throughput in frames per second. libsoxr and libsamplerate only serve as yardsticks here.
namespace {

constexpr size_t kBlockFrames = 1152;
constexpr unsigned kChannels = 2;

std::vector<float> block()
{
    std::vector<float> in(kBlockFrames * kChannels);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] =
            static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i / kChannels) + (i % kChannels)));
    return in;
}

void ownResampler(benchmark::State& state)
{
    const auto inRate = static_cast<uint32_t>(state.range(0));
    const auto outRate = static_cast<uint32_t>(state.range(1));
    kestrelux::Resampler resampler;
    resampler.configure(inRate, kChannels, outRate, kChannels);
    const std::vector<float> in = block();
    std::vector<float> out;
    for (auto _ : state) {
        resampler.process(in.data(), kBlockFrames, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlockFrames));
}
BENCHMARK(ownResampler)->Args({44100, 48000})->Args({48000, 44100});

void soxrHq(benchmark::State& state)
{
    const double inRate = static_cast<double>(state.range(0));
    const double outRate = static_cast<double>(state.range(1));
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    soxr_t soxr = soxr_create(inRate, outRate, kChannels, &error, &io, &quality, nullptr);
    if (error) {
        state.SkipWithError(error);
        return;
    }
    const std::vector<float> in = block();
    std::vector<float> out(kBlockFrames * kChannels * 2);
    for (auto _ : state) {
        size_t done = 0;
        soxr_process(soxr, in.data(), kBlockFrames, nullptr, out.data(), out.size() / kChannels, &done);
        benchmark::DoNotOptimize(done);
    }
    soxr_delete(soxr);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlockFrames));
}
BENCHMARK(soxrHq)->Args({44100, 48000})->Args({48000, 44100});

void libsamplerate(benchmark::State& state)
{
    const double ratio = static_cast<double>(state.range(1)) / static_cast<double>(state.range(0));
    int error = 0;
    SRC_STATE* src = src_new(static_cast<int>(state.range(2)), kChannels, &error);
    if (!src) {
        state.SkipWithError(src_strerror(error));
        return;
    }
    const std::vector<float> in = block();
    std::vector<float> out(kBlockFrames * kChannels * 2);
    for (auto _ : state) {
        SRC_DATA data{};
        data.data_in = in.data();
        data.input_frames = kBlockFrames;
        data.data_out = out.data();
        data.output_frames = static_cast<long>(out.size() / kChannels);
        data.src_ratio = ratio;
        src_process(src, &data);
        benchmark::DoNotOptimize(data.output_frames_gen);
    }
    src_delete(src);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlockFrames));
}
BENCHMARK(libsamplerate)
    ->Args({44100, 48000, SRC_SINC_FASTEST})
    ->Args({48000, 44100, SRC_SINC_FASTEST})
    ->Args({44100, 48000, SRC_SINC_MEDIUM_QUALITY})
    ->Args({48000, 44100, SRC_SINC_MEDIUM_QUALITY});

}  // namespace

BENCHMARK_MAIN();
