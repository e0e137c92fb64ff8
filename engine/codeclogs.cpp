#include "engine/codeclogs.h"

#include "engine/avcodeclibrary.h"
#include "engine/debuglog.h"

#include <cstdio>
#include <mutex>

namespace kestrelux {
namespace {

constexpr char kTag[] = "CODEC";

void logFromAvcodec(void* context, int level, const char* format, va_list args)
{
    if (level > AV_LOG_INFO) return;  // the library's debug and trace chatter
    Message ignored;
    const AvCodecLibrary* library = AvCodecLibrary::instance(ignored);  // installed only once it was open
    if (!library) return;
    char line[1024];
    int prefix = 1;
    va_list copy;
    va_copy(copy, args);
    // Adds the "[aac @ 0x...]" part that tells which component spoke.
    library->logFormatLine(context, level, format, copy, line, sizeof line, &prefix);
    va_end(copy);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty()) DebugLog::write(kTag, "libavcodec: " + text);
}

void writeLibraryLine(const char* library, const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty()) DebugLog::write(kTag, std::string(library) + ": " + text);
}

}  // namespace

void routeCodecLogs(const AvCodecLibrary& library)
{
    // The library keeps one callback for the process; setting it is not thread-safe.
    static std::once_flag installed;
    std::call_once(installed, [&library] { library.logSetCallback(logFromAvcodec); });
}

void logFromLame(const char* format, va_list args)
{
    writeLibraryLine("LAME", format, args);
}

}  // namespace kestrelux
