#pragma once

#include "metadata/ititlesource.h"
#include "metadata/titlepattern.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrelux::metadata {

// Follows the now-playing file that a playout program or player rewrites on every song change. The
// file is read again only when its size or last-write time changed; its text is parsed as XML, then
// KEY=value tags, then with the title template, else its first line is the title. GUI thread only.
class FileTitleSource final : public ITitleSource {
public:
    // An empty pattern means the built-in formats only. Reads nothing yet.
    FileTitleSource(std::filesystem::path file, std::string pattern, std::filesystem::path coverFolder);

    // Replaces the playout program's image folders that the cover lookup searches
    // (radioDjImageFolders() unless set).
    void setPlayoutImageFolders(std::vector<std::string> folders);

    // The text of the last good read; none while the file cannot be examined or read.
    std::optional<std::string> poll() override;
    StreamMetadata currentTags() const override;

private:
    bool readFile(std::string& bytes) const;
    void takeText(const std::string& text);

    std::filesystem::path m_file;
    std::optional<TitlePattern> m_pattern;
    std::filesystem::path m_coverFolder;
    std::optional<std::vector<std::string>> m_playoutFolders;  // looked up on first use
    StreamMetadata m_tags;
    uint64_t m_lastSize = 0;
    int64_t m_lastWrite = 0;
    bool m_seen = false;
    std::string m_lastText;
};

}  // namespace kestrelux::metadata
