/*
 * Holds what every encoder shares: the two refusal messages that open reports through openError,
 * and the factory that maps format codes to concrete encoders.
 */
#include "engine/iencoder.h"

#include "engine/aacencoder.h"
#include "engine/flacencoder.h"
#include "engine/mp3encoder.h"
#include "engine/opusoggencoder.h"
#include "engine/vorbisencoder.h"

namespace kestrelux {

Message basicSettingsError(const char* encoderName, const EncoderConfig& config)
{
    // The rate is checked before the channels, so a config wrong in both reports only the missing
    // rate.
    if (config.sampleRate == 0)
        return Message(KX_MSG("The %1 encoder needs a sample rate; none was given."), {encoderName});
    if (config.channels != 1 && config.channels != 2)
        return Message(KX_MSG("The %1 encoder takes 1 or 2 channels, not %2."),
                       {encoderName, std::to_string(config.channels)});
    // An empty Message means the settings pass these shared checks.
    return {};
}

Message refusedSettingsError(const char* encoderName, const EncoderConfig& config, std::string reason)
{
    // The library's reason goes in as plain text through fromText, as the last argument.
    return Message(KX_MSG("The %1 encoder refused %2 Hz, %3 channels, %4 kbit/s: %5"),
                   {encoderName, std::to_string(config.sampleRate), std::to_string(config.channels),
                    std::to_string(config.bitrateKbps), Message::fromText(std::move(reason))});
}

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
        // Unknown codes give null, so callers must check the result before use.
        return nullptr;
    }
}

}  // namespace kestrelux
