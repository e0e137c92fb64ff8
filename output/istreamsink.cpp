/*
 * Builds the sink for a server type code; each call returns a new object that the caller owns.
 */
#include "output/istreamsink.h"

#include "output/icecastsink.h"
#include "output/rtmpsink.h"
#include "output/shoutcastsink.h"
#include "output/ultravoxsink.h"

namespace kestrelux {

std::unique_ptr<IStreamSink> createStreamSink(int serverType)
{
    switch (serverType) {
    case kServerIcecast2:
        return std::make_unique<IcecastSink>();
    case kServerShoutcast1:
        return std::make_unique<ShoutcastSink>();
    case kServerShoutcast2:
        return std::make_unique<UltravoxSink>();
    case kServerRtmp:
        return std::make_unique<RtmpSink>();
    // Codes with no sink give nullptr, so callers must check before use.
    default:
        return nullptr;
    }
}

}  // namespace kestrelux
