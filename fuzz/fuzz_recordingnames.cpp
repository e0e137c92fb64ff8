// Recording file names from a pattern in the settings file and titles from the title source.
#include "engine/recordingnames.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

using namespace kestrelux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // one half is the pattern, the other the names
    const std::string pattern = text.substr(0, size / 2);
    const std::string name = text.substr(size / 2);
    const RecordingNames names{name, name, name, "mp3"};
    std::tm localTime{};
    localTime.tm_year = 126;
    localTime.tm_mon = 11;
    localTime.tm_mday = 12;
    (void)expandFileNamePattern(pattern, names, localTime);
    (void)sanitizeFileNamePart(text);
    (void)trimNameEdges(text);
    return 0;
}
