#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrelux::metadata {

// Holds a new title back until it has stayed the same for the settle time, so that the passing states
// of a song change never reach the listeners. Times are steady-clock nanoseconds given by the caller.
// GUI thread only; no lock.
class TitleSettler {
public:
    // Below 1 ms: every title is handed out by the first takeSettled after it was offered.
    explicit TitleSettler(int64_t settleMs);

    // A title equal to the waiting one keeps its waiting time; any other (an empty one too) starts
    // waiting now.
    void offer(const std::string& title, int64_t nowNs);

    // The waiting title once it is not empty, has waited the settle time and differs from the title
    // handed out last.
    std::optional<std::string> takeSettled(int64_t nowNs);

private:
    int64_t m_settleMs = 0;
    std::string m_waiting;
    int64_t m_sinceNs = 0;
    bool m_hasWaiting = false;
    std::string m_handedOut;
    bool m_hasHandedOut = false;
};

}  // namespace kestrelux::metadata
