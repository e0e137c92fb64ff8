#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrelux {

// The titles played during one broadcast with their time from its start, for show notes. GUI thread
// only.
class Tracklist {
public:
    struct Entry {
        int64_t offsetSeconds = 0;
        std::string artist;
        std::string title;
    };

    // Starts a new list at this steady-clock time (nanoseconds).
    void reset(int64_t startNs);

    // Appends the title unless both texts are empty or it repeats the last entry.
    void add(const std::string& artist, const std::string& title, int64_t nowNs);

    // "mm:ss  artist - title" lines, "h:mm:ss" from one hour on; empty for an empty list.
    std::string toText() const;

    const std::vector<Entry>& entries() const { return m_entries; }

private:
    int64_t m_startNs = 0;
    std::vector<Entry> m_entries;
};

}  // namespace kestrelux
