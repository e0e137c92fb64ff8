// What a recording costs: written on the pump thread as it once was, against handed to its own thread.
// Each iteration records 10 s of a tone to a file in a temporary folder. The CPU column is the whole
// process (every thread); pump_ms_per_audio_s is the time the pump itself spends per second of sound.
#include "engine/encoderconfig.h"
#include "engine/recorder.h"
#include "engine/recordingwriter.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdlib.h>

namespace {

constexpr uint32_t kRate = 48000;
constexpr size_t kBlock = kestrelux::RecordingWriter::kBlockFrames;
constexpr size_t kAudioSeconds = 10;
// Integer division, so any remainder of the ten seconds is dropped.
constexpr size_t kBlocks = kAudioSeconds * kRate / kBlock;

class Folder {
public:
    Folder()
    {
        // mkdtemp replaces the X characters in place. On failure m_path stays empty, and the
        // destructor removes nothing.
        char name[] = "/tmp/qwbench-XXXXXX";
        if (::mkdtemp(name)) m_path = name;
    }
    ~Folder()
    {
        if (!m_path.empty()) std::filesystem::remove_all(m_path);
    }
    const std::string& path() const { return m_path; }
    // Removes the entries directly inside the folder but keeps the folder, so the next iteration
    // writes into the same path.
    void empty() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            std::filesystem::remove(entry.path());
    }

private:
    std::string m_path;
};

std::unique_ptr<kestrelux::Recorder> startedRecorder(int format, const std::string& folder)
{
    auto recorder = std::make_unique<kestrelux::Recorder>();
    kestrelux::Recorder::Config config;
    config.format = format;
    config.encoder.sampleRate = kRate;
    config.encoder.channels = 2;
    config.directory = folder;
    // Every iteration writes the same file name, which is why the folder is emptied between
    // iterations.
    config.pattern = "take.%ext%";
    config.diskWarnBytes = config.diskStopBytes = 0;
    if (!recorder->start(config)) return nullptr;
    return recorder;
}

std::vector<float> tone()
{
    // The same value goes to both channels of each frame.
    std::vector<float> samples(kBlocks * kBlock * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i)
        samples[2 * i] = samples[2 * i + 1] =
            0.3f * static_cast<float>(std::sin(static_cast<double>(i) * 0.0654));
    return samples;
}

void report(benchmark::State& state, double pumpSeconds)
{
    // Every iteration records kAudioSeconds of sound.
    const double audioSeconds = static_cast<double>(state.iterations() * kAudioSeconds);
    state.counters["pump_ms_per_audio_s"] = benchmark::Counter(1000.0 * pumpSeconds / audioSeconds);
}

void recordOnThePumpThread(benchmark::State& state)
{
    const Folder folder;
    const std::vector<float> samples = tone();
    double pumpSeconds = 0;
    for (auto _ : state) {
        auto recorder = startedRecorder(static_cast<int>(state.range(0)), folder.path());
        if (!recorder) {
            state.SkipWithError("recorder did not start");
            return;
        }
        // Here the pump time covers the writes and stop(), which includes finishing the file on
        // this thread.
        const auto started = std::chrono::steady_clock::now();
        for (size_t b = 0; b < kBlocks; ++b)
            recorder->write(samples.data() + b * kBlock * 2, kBlock);
        recorder->stop();
        pumpSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Timing is paused only for deleting the file, so the cleanup is not counted.
        state.PauseTiming();
        folder.empty();
        state.ResumeTiming();
    }
    report(state, pumpSeconds);
}

void recordOnItsOwnThread(benchmark::State& state)
{
    const Folder folder;
    const std::vector<float> samples = tone();
    double pumpSeconds = 0;
    for (auto _ : state) {
        auto recorder = startedRecorder(static_cast<int>(state.range(0)), folder.path());
        if (!recorder) {
            state.SkipWithError("recorder did not start");
            return;
        }
        // room for all of it: the pump here runs far faster than sound comes, and nothing may be lost
        kestrelux::RecordingWriter writer(std::move(recorder), {kRate, 2}, {kRate, 2},
                                          std::chrono::seconds(kAudioSeconds + 1),
                                          [](const kestrelux::Message&) {});
        // The error callback passed to the writer discards its messages.
        kestrelux::Message error;
        if (!writer.start(error)) {
            state.SkipWithError("no thread");
            return;
        }
        // Only the pushes are timed as pump time. finish and join run on the writer's thread,
        // whose work shows only in the process CPU column.
        const auto started = std::chrono::steady_clock::now();
        for (size_t b = 0; b < kBlocks; ++b)
            writer.push(samples.data() + b * kBlock * 2, kBlock);
        pumpSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        writer.finish(kestrelux::RecordingWriter::Ending::Quiet);
        // Waits for the writer thread to end before the folder is emptied.
        writer.join();
        // Any lost frames would make the comparison unfair, so the case is reported as failed.
        if (writer.state().lostFrames != 0) state.SkipWithError("blocks were lost");
        state.PauseTiming();
        folder.empty();
        state.ResumeTiming();
    }
    report(state, pumpSeconds);
}

BENCHMARK(recordOnThePumpThread)
    ->ArgName("format")
    ->Arg(kestrelux::kFormatMp3)
    ->Arg(kestrelux::kFormatFlac)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(recordOnItsOwnThread)
    ->ArgName("format")
    ->Arg(kestrelux::kFormatMp3)
    ->Arg(kestrelux::kFormatFlac)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
