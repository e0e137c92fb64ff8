/*
 * Turns a now-playing file into a title and tags. poll checks the file's size and write time and
 * rereads it only when one of them changed. takeText then tries the now-playing parser with a
 * cover lookup, then the optional title pattern, and otherwise keeps the first line. Text, tags
 * and the size and time of the last read are cached between polls.
 */
#include "metadata/filetitlesource.h"

#include "metadata/coverindexcache.h"
#include "metadata/coverlookup.h"
#include "metadata/nowplaying.h"
#include "metadata/titletext.h"

#include <fstream>

namespace kestrelux::metadata {

namespace {

// Now-playing files hold a few hundred bytes; reading stops here so that a wrong path (a recording,
// say) never stalls the window.
constexpr uint64_t kMaxFileBytes = 1024 * 1024;

}  // namespace

FileTitleSource::FileTitleSource(std::filesystem::path file, std::string pattern,
                                 std::filesystem::path coverFolder)
    : m_file(std::move(file)), m_coverFolder(std::move(coverFolder))
{
    if (!pattern.empty()) m_pattern.emplace(std::move(pattern));
}

void FileTitleSource::setPlayoutImageFolders(std::vector<std::string> folders)
{
    m_playoutFolders = std::move(folders);
}

std::optional<std::string> FileTitleSource::poll()
{
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(m_file, error);
    if (error) return std::nullopt;
    const int64_t written = std::filesystem::last_write_time(m_file, error).time_since_epoch().count();
    if (error) return std::nullopt;
    // m_seen keeps the zero starting size and time from matching a file that was never read.
    if (m_seen && size == m_lastSize && written == m_lastWrite) return m_lastText;

    std::string bytes;
    if (!readFile(bytes)) return std::nullopt;
    takeText(decodeNowPlayingText(bytes));
    // The size and time are stored only after a good read, so a failed read is retried on the next
    // poll.
    m_lastSize = size;
    m_lastWrite = written;
    m_seen = true;
    return m_lastText;
}

StreamMetadata FileTitleSource::currentTags() const
{
    return m_tags;
}

bool FileTitleSource::readFile(std::string& bytes) const
{
    std::ifstream in(m_file, std::ios::binary);
    if (!in) return false;
    char chunk[16 * 1024];
    // The limit is checked only before each chunk, so bytes may overshoot it by up to one chunk;
    // the resize below trims the excess.
    while (bytes.size() < kMaxFileBytes && in.read(chunk, sizeof chunk).gcount() > 0)
        bytes.append(chunk, size_t(in.gcount()));
    // Reaching end of file sets failbit, which is expected here; only badbit counts as a failed
    // read.
    if (in.bad()) return false;
    if (bytes.size() > kMaxFileBytes) bytes.resize(kMaxFileBytes);
    return true;
}

void FileTitleSource::takeText(const std::string& text)
{
    m_lastText = firstLine(text);
    // The tags are reset first so that no tag from the previous song survives when the new text
    // yields only a first line.
    m_tags = StreamMetadata{};
    m_tags.title = m_lastText;
    if (auto parsed = parseNowPlaying(text)) {
        m_tags = std::move(*parsed);
        if (!m_playoutFolders) m_playoutFolders = radioDjImageFolders();
        const CoverSearch search{m_coverFolder.string(), *m_playoutFolders, false};
        m_tags.cover = findCover(m_tags, search, CoverIndexCache::processWide());
        m_lastText = displayTitle(m_tags);
    } else if (m_pattern) {
        if (auto matched = m_pattern->match(text)) {
            m_tags = std::move(*matched);
            m_lastText = displayTitle(m_tags);
        }
    }
}

}  // namespace kestrelux::metadata
