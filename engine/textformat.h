#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Short number texts for the server list, the status line and the recorder. Always a point as
// decimal separator, whatever the process locale.
namespace kestrelux {

std::string formatBitrate(int kbps);
std::string formatSize(uint64_t bytes);
std::string formatDuration(int64_t seconds);
std::string formatOneDecimal(double value, std::string_view unit);

}  // namespace kestrelux
