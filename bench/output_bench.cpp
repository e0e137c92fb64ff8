#include "output/amf0.h"
#include "output/flvtags.h"
#include "output/rtmpwire.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace kestrelux;

// One audio or video message cut into 4096-byte chunks on the media chunk stream.
void packMediaMessage(benchmark::State& state)
{
    const std::vector<uint8_t> body(static_cast<size_t>(state.range(0)), 0x5A);
    std::vector<uint8_t> out;
    rtmp::OutboundChunkStream stream;
    uint32_t timestamp = 0;
    for (auto _ : state) {
        out.clear();
        timestamp += 23;
        rtmp::packMediaMessage(out, stream, rtmp::kVideo, 1, timestamp, body.data(), body.size(), 4096);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(packMediaMessage)->Range(256, 256 << 10);

// An AAC frame body from an ADTS frame, as done for every encoded frame.
void aacFrameBody(benchmark::State& state)
{
    std::vector<uint8_t> frame(static_cast<size_t>(state.range(0)), 0x11);
    for (auto _ : state)
        benchmark::DoNotOptimize(flv::aacFrameBody(2, frame.data(), frame.size()));
}
BENCHMARK(aacFrameBody)->Range(64, 2048);

void metadataPayload(benchmark::State& state)
{
    flv::StreamInfo info;
    info.withVideo = true;
    info.videoKbps = 2500;
    for (auto _ : state)
        benchmark::DoNotOptimize(flv::metadataPayload(info));
}
BENCHMARK(metadataPayload);

// Stepping over a server answer with an info object of n properties.
void skipStatusObject(benchmark::State& state)
{
    std::vector<uint8_t> payload;
    amf0::writeObjectStart(payload);
    for (int64_t i = 0; i < state.range(0); ++i) {
        amf0::writePropertyName(payload, "level");
        amf0::writeString(payload, "status");
    }
    amf0::writeObjectEnd(payload);
    for (auto _ : state) {
        const uint8_t* cursor = payload.data();
        benchmark::DoNotOptimize(amf0::skipValue(cursor, payload.data() + payload.size()));
    }
}
BENCHMARK(skipStatusObject)->Range(4, 1024);

}  // namespace

BENCHMARK_MAIN();
