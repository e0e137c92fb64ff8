#include "output/istreamsink.h"

#include "output/icecastsink.h"
#include "output/shoutcastsink.h"

namespace kestrelux {

std::unique_ptr<IStreamSink> createStreamSink(int serverType)
{
    switch (serverType) {
    case kServerIcecast2:
        return std::make_unique<IcecastSink>();
    case kServerShoutcast1:
        return std::make_unique<ShoutcastSink>();
    default:
        return nullptr;
    }
}

}  // namespace kestrelux
