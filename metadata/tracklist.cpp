/*
 * Records the titles of one broadcast, each with the whole seconds since the time given to reset,
 * and renders them as show-notes lines. Because add measures from that start time, reset should
 * come before the first add.
 */
#include "metadata/tracklist.h"

#include <cstdio>

namespace kestrelux {

namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;

}  // namespace

void Tracklist::reset(int64_t startNs)
{
    m_startNs = startNs;
    m_entries.clear();
}

void Tracklist::add(const std::string& artist, const std::string& title, int64_t nowNs)
{
    if (artist.empty() && title.empty()) return;
    // Only the last entry is compared, so a title that comes back after a different one is listed
    // again.
    if (!m_entries.empty() && m_entries.back().artist == artist && m_entries.back().title == title) return;
    const int64_t offset = nowNs > m_startNs ? (nowNs - m_startNs) / kNsPerSecond : 0;
    m_entries.push_back({offset, artist, title});
}

std::string Tracklist::toText() const
{
    std::string text;
    text.reserve(m_entries.size() * 40);
    for (const Entry& entry : m_entries) {
        const auto s = static_cast<uint32_t>(entry.offsetSeconds);
        char time[32];
        // Example: 125 s prints 02:05, and 3725 s prints 1:02:05.
        if (s < 3600)
            std::snprintf(time, sizeof time, "%02u:%02u  ", s / 60, s % 60);
        else
            std::snprintf(time, sizeof time, "%u:%02u:%02u  ", s / 3600, s / 60 % 60, s % 60);
        text += time;
        if (!entry.artist.empty()) text += entry.artist + " - ";
        text += entry.title;
        text += '\n';
    }
    return text;
}

}  // namespace kestrelux
