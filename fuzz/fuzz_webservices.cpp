// The answers of the web services whose counts are read: YouTube's feed, Twitch's errors, and the
// JSON searches the services' answers go through.
#include "metadata/textsearch.h"
#include "metadata/webservicestats.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kestrelux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)youTubeFeedVideoIds(text);
    (void)twitchErrorMessage(401, text).render();
    (void)twitchErrorMessage(400, text).render();
    (void)jsonNumber(text, "viewer_count");
    (void)jsonNumber(text, "concurrentViewers");
    (void)jsonString(text, "access_token");
    (void)jsonString(text, "actualEndTime");
    return 0;
}
