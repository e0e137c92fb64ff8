#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrelux::metadata {

// The images of one folder by name key (coverNameKey of the file name without its extension).
struct CoverFolderIndex {
    int64_t builtAtNs = 0;  // steady clock, taken just before the folder was listed
    std::unordered_map<std::string, std::string> images;  // name key -> full path (UTF-8)
};

// A folder is listed again after this long even while lookups keep hitting its index.
inline constexpr int64_t kCoverIndexLifetimeNs = 300'000'000'000;

// The image indexes of the cover folders, shared by every title source of the process so that a
// folder is listed at most once per lifetime while lookups hit. Any thread: one mutex serialises all
// lookups, folder listings included.
class CoverIndexCache {
public:
    using SteadyClockNs = std::function<int64_t()>;

    // An empty clock means the steady clock.
    explicit CoverIndexCache(SteadyClockNs clock = {});
    CoverIndexCache(const CoverIndexCache&) = delete;
    CoverIndexCache& operator=(const CoverIndexCache&) = delete;

    // The image of the first folder (in order) that holds one of the keys (in order): first with the
    // indexes as cached, then once more with every folder listed anew. Empty when none holds one.
    std::string find(const std::vector<std::string>& folders, const std::vector<std::string>& keys);

    // The one the title sources share.
    static CoverIndexCache& processWide();

private:
    const CoverFolderIndex& coverFolderIndex(const std::string& folder, bool rebuild);  // m_mutex held
    int64_t nowNs() const;

    SteadyClockNs m_clock;
    std::mutex m_mutex;
    std::map<std::string, CoverFolderIndex> m_indexes;
};

}  // namespace kestrelux::metadata
