// The Icecast sink's login and title update against a server that sends the input, and the title
// answer's reading.
#include "engine/streammetadata.h"
#include "fuzz/sinkharness.h"
#include "output/icecastsink.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kestrelux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    (void)IcecastSink::titleRefusal(input);

    const fuzz::SinkHarness::Input harness(input);
    const SinkConfig config = harness.config("http");
    IcecastSink sink;
    sink.connect(config);
    sink.disconnect();
    StreamMetadata title;
    title.artist = "Artist";
    title.title = "Title";
    Message error;
    sink.updateTitle(config, title, error);
    return 0;
}
