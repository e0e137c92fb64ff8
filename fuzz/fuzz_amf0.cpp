// AMF0 values and the RTMP commands built from them, as a server sends them.
#include "output/amf0.h"
#include "output/rtmpcommands.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace kestrelux;

// 17: The loop body is empty: it only steps through the input value by value until skipValue fails
// or the cursor reaches the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* cursor = data;
    const uint8_t* end = data + size;
    while (cursor < end && amf0::skipValue(cursor, end)) {
    }
    // Each reader starts again at the first byte, so the same bytes are also tried as a lone
    // number and as a lone string.
    cursor = data;
    double number = 0;
    std::string text;
    amf0::readNumber(cursor, end, number);
    cursor = data;
    amf0::readString(cursor, end, text);

    const std::vector<uint8_t> payload(data, data + size);
    RtmpCommand command = parseRtmpCommand(payload);
    std::string code, description;
    readCommandStatus(command, code, description);
    cursor = data;
    readStatusInfo(cursor, end, code, description);
    (void)rtmpStreamStoppedMessage(payload);
    return 0;
}
