// The text helpers that server answers and titles pass through: HTTP status lines, header values,
// URL and Base64 encoding, the Shoutcast 2 title document and the display texts.
#include "engine/streammetadata.h"
#include "engine/textformat.h"
#include "output/httptext.h"
#include "output/ultravoxtext.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace kestrelux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)parseHttpStatus(text);
    (void)stripLineBreaks(text);
    (void)urlEncode(text);
    (void)base64Encode(text);
    std::string request;
    appendHeaderLine(request, "Ice-Name", text);
    (void)describeBytes(data, size);
    (void)imageTypeOf(std::vector<uint8_t>(data, data + size));
    (void)xmlEscape(text);
    StreamMetadata metadata;
    metadata.artist = text.substr(0, size / 2);
    metadata.title = text.substr(size / 2);
    metadata.album = text;
    (void)songText(metadata);
    (void)buildMetadataXml(metadata);
    if (size >= sizeof(int64_t)) {
        int64_t value = 0;
        std::memcpy(&value, data, sizeof value);
        (void)formatDuration(value);
        (void)formatSize(static_cast<uint64_t>(value));
        (void)formatBitrate(static_cast<int>(value));
        double number = 0;
        std::memcpy(&number, data, sizeof number);
        (void)formatOneDecimal(number, "dB");
    }
    return 0;
}
