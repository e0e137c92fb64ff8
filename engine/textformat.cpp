/*
 * Turns bitrates, byte counts, durations and decimal values into short display strings, building
 * numbers with std::to_string, snprintf on integers and std::to_chars, so none of them uses a
 * locale's decimal comma.
 */
#include "engine/textformat.h"

#include <charconv>
#include <cstdio>

namespace kestrelux {

std::string formatBitrate(int kbps)
{
    if (kbps == 0) return "-";
    return std::to_string(kbps) + " kbit/s";
}

std::string formatSize(uint64_t bytes)
{
    if (bytes < 1000) return std::to_string(bytes) + " B";
    const double b = static_cast<double>(bytes);
    // Each unit covers up to 999,999 of the one below, e.g. 1,234,567 bytes gives 1234.567 kB? No:
    // it exceeds 999,999, so it goes to 1.234567 MB, printed "1.2 MB".
    if (bytes <= 999'999ULL) return formatOneDecimal(b / 1e3, "kB");
    if (bytes <= 999'999'999ULL) return formatOneDecimal(b / 1e6, "MB");
    if (bytes <= 999'999'999'999ULL) return formatOneDecimal(b / 1e9, "GB");
    return formatOneDecimal(b / 1e12, "TB");
}

std::string formatDuration(int64_t seconds)
{
    // Negative input clamps to zero, giving "0:00"; 125 gives "2:05" and 3725 gives "1:02:05".
    const int64_t s = seconds < 0 ? 0 : seconds;
    const int64_t hours = s / 3600;
    const int64_t minutes = (s % 3600) / 60;
    const int64_t secs = s % 60;
    char buffer[64];
    if (hours == 0)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(minutes),
                      static_cast<long long>(secs));
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes), static_cast<long long>(secs));
    return buffer;
}

std::string formatOneDecimal(double value, std::string_view unit)
{
    // to_chars rounds like "%.1f" but never looks at the locale
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    // Should to_chars fail, the number part is left empty and only the space and unit remain.
    std::string out(buffer, result.ec == std::errc() ? result.ptr : buffer);
    out += ' ';
    out += unit;
    return out;
}

}  // namespace kestrelux
