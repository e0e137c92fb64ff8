/*
 * Debounces titles by comparing stored nanosecond times against a clamped settle time.
 */
#include "metadata/titlesettler.h"

#include <algorithm>
#include <cstdint>

namespace kestrelux::metadata {

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kLongestSettleMs = INT64_MAX / kNsPerMs;

}  // namespace

// Capping at INT64_MAX / kNsPerMs keeps m_settleMs * kNsPerMs from overflowing in takeSettled.
TitleSettler::TitleSettler(int64_t settleMs)
    : m_settleMs(settleMs < 1 ? 0 : std::min(settleMs, kLongestSettleMs))
{}

void TitleSettler::offer(const std::string& title, int64_t nowNs)
{
    if (m_hasWaiting && title == m_waiting) return;
    m_waiting = title;
    m_sinceNs = nowNs;
    m_hasWaiting = true;
}

std::optional<std::string> TitleSettler::takeSettled(int64_t nowNs)
{
    if (!m_hasWaiting || m_waiting.empty()) return std::nullopt;
    if (nowNs - m_sinceNs < m_settleMs * kNsPerMs) return std::nullopt;
    // Example with 500 ms: "A" offered at 0 is returned by a take at 500000000 ns and never again;
    // "B" then "A" again before B settles returns nothing.
    if (m_hasHandedOut && m_waiting == m_handedOut) return std::nullopt;
    m_handedOut = m_waiting;
    m_hasHandedOut = true;
    return m_waiting;
}

}  // namespace kestrelux::metadata
