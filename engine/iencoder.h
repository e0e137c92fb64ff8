#pragma once

#include "engine/encoderconfig.h"
#include "engine/message.h"
#include "engine/streammetadata.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrelux {

// Bytes that must overwrite the start of a finished file; empty bytes: nothing to patch.
struct HeaderPatch {
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
};

// One compressed stream. Not thread-safe: the owner serialises all calls. Samples are interleaved
// 32-bit floats in -1.0..+1.0. encode and flush replace the contents of out, they never append.
class IEncoder {
public:
    virtual ~IEncoder() = default;

    // False when already open, for 0 Hz, for a channel count other than 1 or 2, or when the library
    // refuses the settings; a refusal changes nothing.
    virtual bool open(const EncoderConfig& config) = 0;
    // Why the last open failed, naming the setting; empty after an open that succeeded.
    virtual Message openError() const = 0;
    // out gets every byte completed during this call (often none). Zero frames or a null pointer
    // succeed and encode nothing.
    virtual bool encode(const float* samples, size_t frames, std::vector<uint8_t>& out) = 0;
    // Ends the stream and delivers the remaining bytes.
    virtual bool flush(std::vector<uint8_t>& out) = 0;
    // Drops what is buffered; the encoder can be opened again. Harmless when closed.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Valid after flush and before close.
    virtual HeaderPatch headerPatch() const = 0;
    virtual EncoderConfig config() const = 0;
    virtual std::string displayName() const = 0;
    virtual std::string fileExtension() const = 0;  // without dot
    virtual std::string mimeType() const = 0;

    // Whether retitle works: the format can change its tags inside a running stream.
    virtual bool canRetitle() const { return false; }
    // Ends the logical stream after the next packet and starts a new one whose header carries the
    // title, artist, album and year of tags; the audio goes on without a gap. Before the stream's
    // headers are out, only the tags change. False when the encoder is closed or cannot do this.
    virtual bool retitle(const StreamMetadata& tags)
    {
        (void)tags;
        return false;
    }

protected:
    IEncoder() = default;
    IEncoder(const IEncoder&) = default;
    IEncoder& operator=(const IEncoder&) = default;
    IEncoder(IEncoder&&) = default;
    IEncoder& operator=(IEncoder&&) = default;
};

// The refusal every encoder shares: no rate, or a channel count other than 1 or 2. Empty when usable.
Message basicSettingsError(const char* encoderName, const EncoderConfig& config);
// The library said no to these settings; reason is the library's own word for it.
Message refusedSettingsError(const char* encoderName, const EncoderConfig& config, std::string reason);

// A new, closed encoder for a format code (kFormatMp3 ... kFormatAac); null for any other code.
std::unique_ptr<IEncoder> createEncoder(int formatCode);

}  // namespace kestrelux
