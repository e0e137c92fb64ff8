/*
 * Tells a recorder when to begin a new file. beginFile records a file's start time and title.
 * check, called repeatedly, tests size, title change, whole hour or hour window, and duration in
 * that order, and returns the first reason that holds. It also remembers the last non-empty title,
 * so a change can be seen near the hour.
 */
#include "engine/splitpolicy.h"

#include <algorithm>

namespace kestrelux {

namespace {

constexpr int64_t kHourSeconds = 3600;
constexpr int64_t kMaxWindowSeconds = 1800;

// Rounds toward minus infinity, so times before the epoch still fall into the right hour:
// floorDiv(-1, 3600) is -1, where -1 / 3600 is 0.
int64_t floorDiv(int64_t value, int64_t divisor)
{
    const int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

bool containsAsciiCaseInsensitive(const std::string& text, const std::string& needle)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                   [&](char a, char b) { return lower(a) == lower(b); });
    return found != text.end();
}

}  // namespace

void SplitPolicy::beginFile(int64_t localSeconds, std::string titleText)
{
    m_fileStart = localSeconds;
    m_startTitle = std::move(titleText);
    m_fileBegun = true;
}

SplitReason SplitPolicy::check(int64_t nowLocalSeconds, int64_t bytesInFile, const std::string& titleText)
{
    bool changed = false;
    if (!titleText.empty()) {
        // An empty title neither counts as a change nor replaces the last known one.
        changed = m_lastTitleKnown && m_lastTitle != titleText;
        m_lastTitle = titleText;
        m_lastTitleKnown = true;
    }
    if (!m_fileBegun) return SplitReason::None;
    if (m_settings.maxFileBytes != 0 && bytesInFile >= m_settings.maxFileBytes) return SplitReason::Size;
    // Compared with the title the file started with, not the last one seen.
    if (m_settings.splitOnTitleChange && !titleText.empty() && titleText != m_startTitle)
        return SplitReason::Title;
    if (m_settings.splitNearHourOnTitle) {
        const SplitReason reason = nearHourReason(nowLocalSeconds, changed, titleText);
        if (reason != SplitReason::None) return reason;
    } else if (m_settings.splitOnWholeHour &&
               floorDiv(nowLocalSeconds, kHourSeconds) != floorDiv(m_fileStart, kHourSeconds)) {
        return SplitReason::WholeHour;
    }
    if (m_settings.splitSeconds > 0 && nowLocalSeconds - m_fileStart >= m_settings.splitSeconds)
        return SplitReason::Time;
    return SplitReason::None;
}

// The window runs from before seconds ahead of an hour to after seconds past it. With 120 and 300,
// a title change at 10:59 splits a file begun at 09:30, but a change at 11:03 does not split the
// file begun at 10:59. A file begun before 10:58 that is still open at 11:05:01 ends with
// EndOfHourWindow.
SplitReason SplitPolicy::nearHourReason(int64_t nowLocalSeconds, bool titleChanged,
                                        const std::string& titleText) const
{
    const int64_t before = std::clamp<int64_t>(m_settings.hourBeforeSeconds, 0, kMaxWindowSeconds);
    const int64_t after = std::clamp<int64_t>(m_settings.hourAfterSeconds, 0, kMaxWindowSeconds);
    const int64_t hourStart = floorDiv(nowLocalSeconds, kHourSeconds) * kHourSeconds;
    const int64_t nextHour = hourStart + kHourSeconds;
    int64_t reference = nextHour;
    if (nowLocalSeconds < nextHour - before) {
        if (nowLocalSeconds > hourStart + after)
            return m_fileStart < hourStart - before ? SplitReason::EndOfHourWindow : SplitReason::None;
        reference = hourStart;
    }
    if (m_fileStart >= reference - before || !titleChanged) return SplitReason::None;
    if (m_settings.splitHourTitle.empty() ||
        containsAsciiCaseInsensitive(titleText, m_settings.splitHourTitle))
        return SplitReason::TitleNearHour;
    return SplitReason::None;
}

}  // namespace kestrelux
