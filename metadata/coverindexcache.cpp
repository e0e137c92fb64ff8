/*
 * Keeps a map from name key to image path for each folder, so that cover lookups by song name do
 * not list a folder on every call. find searches the cached indexes first and makes a second pass
 * that lists every folder again only on a miss. An index older than the lifetime is listed again
 * even on the first pass.
 */
#include "metadata/coverindexcache.h"

#include "metadata/coverlookup.h"

#include <chrono>
#include <filesystem>

namespace kestrelux::metadata {

namespace {

// The extension is taken by value and lowered, so ".JPG" and ".Jpeg" count as images.
bool isImageExtension(std::string extension)
{
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png" || extension == ".bmp";
}

}  // namespace

CoverIndexCache::CoverIndexCache(SteadyClockNs clock) : m_clock(std::move(clock)) {}

CoverIndexCache& CoverIndexCache::processWide()
{
    static CoverIndexCache cache;
    return cache;
}

int64_t CoverIndexCache::nowNs() const
{
    // A clock given to the constructor replaces the steady clock, so the lifetime can be stepped
    // without waiting.
    if (m_clock) return m_clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string CoverIndexCache::find(const std::vector<std::string>& folders,
                                  const std::vector<std::string>& keys)
{
    const std::lock_guard lock(m_mutex);
    for (const bool rebuild : {false, true}) {
        for (const std::string& folder : folders) {
            const CoverFolderIndex& index = coverFolderIndex(folder, rebuild);
            for (const std::string& key : keys) {
                const auto hit = index.images.find(key);
                if (hit != index.images.end()) return hit->second;
            }
        }
    }
    return {};
}

const CoverFolderIndex& CoverIndexCache::coverFolderIndex(const std::string& folder, bool rebuild)
{
    const int64_t now = nowNs();
    CoverFolderIndex& cached = m_indexes[folder];
    // builtAtNs 0 marks an entry that operator[] has just created and that was never listed.
    if (!rebuild && cached.builtAtNs != 0 && now - cached.builtAtNs < kCoverIndexLifetimeNs) return cached;

    CoverFolderIndex fresh;
    fresh.builtAtNs = now;
    std::error_code error;
    // A folder that cannot be opened leaves an empty index stamped with now, so first passes skip
    // listing it until the lifetime runs out.
    std::filesystem::directory_iterator entry(std::filesystem::path(folder), error);
    // An error half-way keeps what was listed so far.
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::filesystem::path& path = entry->path();
        if (!isImageExtension(path.extension().string())) continue;
        // try_emplace keeps the first path for a key: Song.jpg and song_.png both key to "song",
        // and the directory order decides which one stays.
        fresh.images.try_emplace(coverNameKey(path.stem().string()), path.string());
    }
    cached = std::move(fresh);
    return cached;
}

}  // namespace kestrelux::metadata
