// The RTMP sink's login and its reading while streaming, against a server that answers the
// handshake and then sends the input.
#include "fuzz/sinkharness.h"
#include "output/rtmpsink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

using namespace kestrelux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string answer(1 + 1536 + 1536, '\x2A');  // S0, S1, S2: the sink does not check S2
    answer[0] = 3;
    answer.append(reinterpret_cast<const char*>(data), size);
    const fuzz::SinkHarness::Input harness(std::move(answer));

    RtmpSink sink;
    if (sink.connect(harness.config("rtmp"))) {
        // a few ADTS frames of silence-like bytes, so that reading while streaming runs too
        std::string frame = {'\xFF', '\xF1', '\x50', '\x80', '\x0C', '\x9F', '\xFC'};
        frame.resize(100, '\x21');
        for (int i = 0; i < 4 && sink.isConnected(); ++i) {
            sink.send(frame.data(), frame.size());
            sink.tick();
        }
    }
    sink.disconnect();
    return 0;
}
