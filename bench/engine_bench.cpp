/*
 * Times two engine text paths: rendering a message whose third argument is itself a message, and
 * masking a secret in lines of 64, 512 and 4096 bytes that never contain it.
 */
#include "engine/debuglog.h"
#include "engine/message.h"

#include <benchmark/benchmark.h>

namespace {

void renderNestedMessage(benchmark::State& state)
{
    const kestrelux::Message message("Connecting to %1:%2 failed: %3",
                                     {"radio.example.org", "8000", kestrelux::Message::fromText("Connection refused")});
    for (auto _ : state)
        benchmark::DoNotOptimize(message.render());
}
BENCHMARK(renderNestedMessage);

void maskSecrets(benchmark::State& state)
{
    const std::string line(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(kestrelux::DebugLog::maskSecret(line, "stream-key-1234"));
}
BENCHMARK(maskSecrets)->Range(64, 4096);

}  // namespace

BENCHMARK_MAIN();
