// The Shoutcast 2 sink's login against a server that sends the input.
#include "fuzz/sinkharness.h"
#include "output/ultravoxsink.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kestrelux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::SinkHarness::Input harness(std::string(reinterpret_cast<const char*>(data), size));
    UltravoxSink sink;
    if (sink.connect(harness.config("http"))) {
        const std::string audio(500, '\x55');
        sink.send(audio.data(), audio.size());
        sink.tick();
    }
    sink.disconnect();
    return 0;
}
