/*
 * Reads a folder's free space through a replaceable function, std::filesystem::space by default.
 * It classifies the result against the stop and warning thresholds and estimates how long writing
 * at a given rate can continue.
 */
#include "engine/diskspacemonitor.h"

namespace kestrelux {

std::optional<unsigned long long> defaultFreeSpace(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::space_info info = std::filesystem::space(folder, error);
    if (error) return std::nullopt;
    return static_cast<unsigned long long>(info.available);
}

DiskSpaceMonitor::DiskSpaceMonitor(uint64_t warnBytes, uint64_t stopBytes, FreeSpaceFunction freeSpace)
    : m_warnBytes(warnBytes), m_stopBytes(stopBytes),
      m_freeSpace(freeSpace ? std::move(freeSpace) : FreeSpaceFunction(defaultFreeSpace))
{}

DiskReport DiskSpaceMonitor::check(const std::filesystem::path& folder, uint64_t bytesPerSecond) const
{
    DiskReport report;
    const std::optional<unsigned long long> free = m_freeSpace(folder);
    // If the space cannot be read, the report stays Unknown with both counts at zero.
    if (!free) return report;
    report.freeBytes = *free;
    // A value on a threshold counts as the worse state: free space equal to the stop threshold is
    // Stop.
    if (report.freeBytes <= m_stopBytes)
        report.state = DiskReport::Stop;
    else if (report.freeBytes <= m_warnBytes)
        report.state = DiskReport::Low;
    else
        report.state = DiskReport::Ok;
    if (bytesPerSecond != 0 && report.freeBytes > m_stopBytes)
        report.secondsLeft = (report.freeBytes - m_stopBytes) / bytesPerSecond;
    return report;
}

}  // namespace kestrelux
