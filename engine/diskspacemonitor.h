#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace kestrelux {

using FreeSpaceFunction = std::function<std::optional<unsigned long long>(const std::filesystem::path&)>;

// Bytes available to the user on the volume of a folder; nothing when it cannot be read.
std::optional<unsigned long long> defaultFreeSpace(const std::filesystem::path& folder);

struct DiskReport {
    enum State : int { Ok = 0, Low = 1, Stop = 2, Unknown = 3 };
    int state = Unknown;
    uint64_t freeBytes = 0;
    uint64_t secondsLeft = 0;  // until the free space reaches the stop threshold
};

// Compares a recording folder's free space with a warning and a stop threshold.
class DiskSpaceMonitor {
public:
    DiskSpaceMonitor(uint64_t warnBytes, uint64_t stopBytes, FreeSpaceFunction freeSpace = {});

    DiskReport check(const std::filesystem::path& folder, uint64_t bytesPerSecond) const;

private:
    uint64_t m_warnBytes;
    uint64_t m_stopBytes;
    FreeSpaceFunction m_freeSpace;
};

}  // namespace kestrelux
