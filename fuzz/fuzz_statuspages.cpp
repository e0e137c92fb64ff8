// The listener counts read from server status pages, and the text searches under them.
#include "metadata/listenerstats.h"
#include "metadata/textsearch.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kestrelux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)parseIcecastStatus(text, "/live");
    (void)parseIcecastStatus(text, "");
    (void)parseShoutcastCounts(text);
    (void)parseShoutcastStatistics(text, 1);
    (void)parseShoutcastStatistics(text, 2);
    (void)parseSevenHtml(text);
    (void)jsonNumber(text, "listeners");
    (void)jsonString(text, "listenurl");
    (void)xmlTagNumber(text, "CURRENTLISTENERS");
    return 0;
}
