// The Shoutcast 1 sink's login and title update against a server that sends the input.
#include "engine/streammetadata.h"
#include "fuzz/sinkharness.h"
#include "output/shoutcastsink.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kestrelux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    Message verdict;
    ShoutcastSink::judgeLoginAnswer(input, verdict);

    const fuzz::SinkHarness::Input harness(input);
    SinkConfig config = harness.config("http");
    config.address.port = static_cast<uint16_t>(harness.port() - 1);  // the source port is the one above
    ShoutcastSink sink;
    sink.connect(config);
    sink.disconnect();
    StreamMetadata title;
    title.title = "Title";
    Message error;
    config.address.port = harness.port();
    sink.updateTitle(config, title, error);
    return 0;
}
