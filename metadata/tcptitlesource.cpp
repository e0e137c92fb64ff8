/*
 * Turns texts pushed by a TitleLineListener into tags and a display title. The listener thread
 * calls take(), which parses without holding the lock and then replaces the newest title and tags
 * under m_mutex. On the GUI thread, poll() and currentTags() copy them out under the same lock.
 * Parsing tries the now-playing format first, then the template, and falls back to the text's
 * first line.
 */
#include "metadata/tcptitlesource.h"

#include "metadata/coverlookup.h"
#include "metadata/nowplaying.h"
#include "metadata/titletext.h"

namespace kestrelux::metadata {

namespace {

constexpr const char* kDefaultPattern = "%artist% - %title%";

}  // namespace

TcpTitleSource::TcpTitleSource(uint16_t port, bool anyInterface, const std::string& pattern,
                               std::string coverFolder, TitleLineListener::Clock clock)
    : m_pattern(pattern.empty() ? std::string(kDefaultPattern) : pattern), m_coverFolder(std::move(coverFolder)),
      m_listener(std::move(clock))
{
    // Started in the body, once every member the callback touches exists; a failure is written
    // into m_status.
    m_listener.start(port, anyInterface, [this](const std::string& bytes) { take(bytes); }, m_status);
}

TcpTitleSource::~TcpTitleSource()
{
    m_listener.stop();
}

std::optional<std::string> TcpTitleSource::poll()
{
    std::lock_guard lock(m_mutex);
    return m_title;
}

StreamMetadata TcpTitleSource::currentTags() const
{
    std::lock_guard lock(m_mutex);
    return m_tags;
}

void TcpTitleSource::take(const std::string& bytes)
{
    const std::string text = decodeNowPlayingText(bytes);
    StreamMetadata tags;
    if (auto parsed = parseNowPlaying(text)) {
        tags = std::move(*parsed);
    } else if (auto matched = m_pattern.match(text)) {
        tags = std::move(*matched);
    } else {
        tags.title = firstLine(text);
    }
    // What arrives over the network may name any path: only covers inside the cover folders count.
    tags.cover = findCover(tags, m_coverFolder, true);
    const std::string title = displayTitle(tags);
    std::lock_guard lock(m_mutex);
    m_title = title;
    m_tags = std::move(tags);
}

}  // namespace kestrelux::metadata
