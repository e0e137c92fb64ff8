#include "engine/iencoder.h"

#include "engine/aacencoder.h"
#include "engine/flacencoder.h"
#include "engine/mp3encoder.h"
#include "engine/opusoggencoder.h"
#include "engine/vorbisencoder.h"

namespace kestrelux {

std::unique_ptr<IEncoder> createEncoder(int formatCode)
{
    switch (formatCode) {
    case kFormatMp3:
        return std::make_unique<Mp3Encoder>();
    case kFormatOpus:
        return std::make_unique<OpusOggEncoder>();
    case kFormatVorbis:
        return std::make_unique<VorbisEncoder>();
    case kFormatFlac:
        return std::make_unique<FlacEncoder>();
    case kFormatAac:
        return std::make_unique<AacEncoder>();
    default:
        return nullptr;
    }
}

}  // namespace kestrelux
