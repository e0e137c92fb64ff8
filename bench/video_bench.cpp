#include "engine/bgratonv12.h"
#include "engine/h264encoder.h"
#include "engine/videorenderer.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using namespace kestrelux;

constexpr unsigned kWidth = 960;
constexpr unsigned kHeight = 540;
constexpr int kFps = 30;

// The encoder and the painting run on the calling thread, so its CPU time is the frame's cost.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

VideoPicture cardPicture()
{
    VideoPicture picture;
    picture.metadata = {"Some Artist", "A Song With A Title Long Enough To Wrap Onto A Second Line Of Text",
                        "The Album", "", "1999"};
    picture.stationTitle = QStringLiteral("Radio Quillon");
    picture.slogan = QStringLiteral("All day long");
    return picture;
}

std::vector<float> movingBands(int frame)
{
    std::vector<float> bands(40);
    for (int i = 0; i < 40; ++i)
        bands[i] = 0.25f + 0.68f * static_cast<float>((i * 7 + frame * 3) % 40) / 39.0f;
    return bands;
}

// The whole still picture, drawn when the title changes.
void renderStillPicture(benchmark::State& state)
{
    const VideoPicture picture = cardPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(renderVideoPicture(picture));
}
BENCHMARK(renderStillPicture)->Unit(benchmark::kMillisecond);

// Rows converted per call: the level display's band (106 rows) and the whole picture.
void convertToNv12(benchmark::State& state)
{
    const QImage image = renderVideoPicture(cardPicture());
    std::vector<uint8_t> nv12(nv12Size(kWidth, kHeight));
    const auto rows = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        bgraToNv12(image.constBits(), static_cast<size_t>(image.bytesPerLine()), kWidth, kHeight,
                   kHeight - rows, kHeight, nv12.data());
        benchmark::DoNotOptimize(nv12.data());
    }
}
BENCHMARK(convertToNv12)->Arg(kHeight - equalizerTop())->Arg(kHeight)->Unit(benchmark::kMicrosecond);

// One video frame as the streamer makes it: restore the band, draw the bars, convert the band, encode.
void videoFrame(benchmark::State& state)
{
    const QImage still = renderVideoPicture(cardPicture());
    QImage frame = still.copy();
    std::vector<uint8_t> nv12(nv12Size(kWidth, kHeight));
    bgraToNv12(frame.constBits(), static_cast<size_t>(frame.bytesPerLine()), kWidth, kHeight, 0, kHeight,
               nv12.data());
    H264Encoder encoder;
    if (!encoder.open(kWidth, kHeight, static_cast<unsigned>(state.range(0)), kFps)) {
        state.SkipWithError("the encoder did not open");
        return;
    }
    EqualizerBars bars;
    H264Output output;
    int index = 0;
    const int top = equalizerTop();
    const size_t stride = static_cast<size_t>(frame.bytesPerLine());
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state) {
        for (int row = top; row < static_cast<int>(kHeight); ++row)
            std::memcpy(frame.scanLine(row), still.constScanLine(row), stride);
        drawEqualizer(frame, movingBands(index), bars);
        bgraToNv12(frame.constBits(), stride, kWidth, kHeight, top, kHeight, nv12.data());
        encoder.encode(nv12.data(), index % (2 * kFps) == 0, output);
        benchmark::DoNotOptimize(output.data.data());
        ++index;
    }
    const double cpuSeconds = threadCpuSeconds() - cpuStart;
    // CPU milliseconds that one second of video (30 frames) costs: 1000 would be a whole core.
    state.counters["cpu_ms_per_video_s"] =
        cpuSeconds / static_cast<double>(state.iterations()) * kFps * 1000.0;
}
BENCHMARK(videoFrame)->Arg(1500)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
