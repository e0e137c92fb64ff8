#include "metadata/nowplaying.h"
#include "metadata/titlepattern.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace kestrelux::metadata;

constexpr size_t kLongLineBytes = 64 * 1024;

// A line of the given length ending in " - Title", or a typical now-playing line for 0.
std::string nowPlayingLine(size_t bytes)
{
    if (bytes == 0) return "Daft Punk - One More Time (Radio Edit)";
    return std::string(bytes - 8, 'a') + " - Title";
}

// The template as it is matched for every changed file or received TCP text, expression build
// included.
void templateMatch(benchmark::State& state)
{
    const TitlePattern pattern("%artist% - %title%");
    const std::string line = nowPlayingLine(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(pattern.match(line));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(templateMatch)->Arg(0)->Arg(kLongLineBytes)->Unit(benchmark::kMicrosecond);

// A line that does not fit: the search tries every start position.
void templateMiss(benchmark::State& state)
{
    const TitlePattern pattern("%artist% - %title%");
    const std::string line(size_t(state.range(0)), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(pattern.match(line));
}
BENCHMARK(templateMiss)->Arg(64)->Arg(kLongLineBytes)->Unit(benchmark::kMicrosecond);

// Bytes of a now-playing file to tags: decoding, then XML and KEY=value parsing.
void nowPlayingParse(benchmark::State& state)
{
    std::string bytes = "ARTIST=Daft Punk^TITLE=One More Time^ALBUM=Discovery^IMAGE=c.jpg^DURATION=5:20";
    if (state.range(0) > 0) bytes = "ARTIST=" + std::string(size_t(state.range(0)), 'a') + "^TITLE=T";
    for (auto _ : state)
        benchmark::DoNotOptimize(parseNowPlaying(decodeNowPlayingText(bytes)));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(nowPlayingParse)->Arg(0)->Arg(kLongLineBytes)->Unit(benchmark::kMicrosecond);

// The same for an XML document in Windows-1252.
void nowPlayingParseXml(benchmark::State& state)
{
    const std::string bytes = "<?xml version=\"1.0\"?><np><artist>Beyonc\xE9</artist><title>Halo &amp; more"
                              "</title><album>I Am</album><cover>halo.jpg</cover></np>\r\n" +
                              std::string(size_t(state.range(0)), ' ');
    for (auto _ : state)
        benchmark::DoNotOptimize(parseNowPlaying(decodeNowPlayingText(bytes)));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(nowPlayingParseXml)->Arg(0)->Arg(kLongLineBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
