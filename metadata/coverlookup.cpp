/*
 * Turns a song's tags into a local cover image path, trying in turn the cover tag itself, artist
 * sub-folders holding the tag's file name, and images whose names match the artist and title.
 * Every name taken from a tag passes isSafeRelativeName or isSafeComponent before it is joined to
 * a search folder. The search folders are the user's cover folder followed by the RadioDJ image
 * folders under the Wine prefix. Name matching goes through CoverIndexCache, while the tag and
 * artist lookups ask the file system directly on each call.
 */
#include "metadata/coverlookup.h"

#include "metadata/coverindexcache.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace kestrelux::metadata {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoCoverImage = "no_cover_image.jpg";  // RadioDJ's picture for "no cover"

bool isUrl(std::string_view text)
{
    return text.starts_with("http://") || text.starts_with("https://");
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool hasDrive(std::string_view text)
{
    return text.size() >= 2 && isAsciiLetter(text[0]) && text[1] == ':';
}

bool isAbsolute(std::string_view text)
{
    return (!text.empty() && isSeparator(text[0])) || hasDrive(text);
}

// One harmless path component: a file name that cannot climb out of the folder it is joined to.
bool isSafeComponent(std::string_view text)
{
    return isSafeRelativeName(text) && text.find_first_of("/\\") == std::string_view::npos;
}

bool isUnexpandedPlaceholder(std::string_view text)
{
    // Two characters or fewer leave no name between the dollars, so "$$" is not a placeholder
    // while "$cover_1$" is.
    if (text.size() <= 2 || text.front() != '$' || text.back() != '$') return false;
    for (const char c : text.substr(1, text.size() - 2)) {
        const bool allowed = isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

// Tags may name either separator; paths here use "/".
std::string withSlashes(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

std::string join(const std::string& folder, std::string_view relative)
{
    // Backslashes become slashes before joining, so "art\x.jpg" joins as folder/art/x.jpg.
    return (fs::path(folder) / withSlashes(relative)).string();
}

bool isRegularFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::path(path), error);
}

// The user's cover folder first when set, then the playout folders in their order; lookups stop at
// the first hit, so the user's images win.
std::vector<std::string> searchFolders(const CoverSearch& search)
{
    std::vector<std::string> folders;
    if (!search.coverFolder.empty()) folders.push_back(search.coverFolder);
    folders.insert(folders.end(), search.playoutFolders.begin(), search.playoutFolders.end());
    return folders;
}

// The last path segment of a URL without its query or fragment, percent-decoded.
std::string urlFileName(std::string_view url)
{
    // A URL ending in ".../b%20c.jpg?size=2" gives "b c.jpg"; one ending in '/' gives an empty
    // name.
    url = url.substr(0, url.find_first_of("?#"));
    return percentDecode(url.substr(url.rfind('/') + 1));
}

std::string fileNamePart(std::string_view text)
{
    // A drive is dropped first, so "C:cover.jpg" yields "cover.jpg" although it has no separator.
    if (hasDrive(text)) text.remove_prefix(2);
    const size_t separator = text.find_last_of("/\\");
    return std::string(separator == std::string_view::npos ? text : text.substr(separator + 1));
}

}  // namespace

std::string findCover(const StreamMetadata& tags, const std::string& coverFolder, bool restricted)
{
    const CoverSearch search{coverFolder, radioDjImageFolders(), restricted};
    return findCover(tags, search, CoverIndexCache::processWide());
}

std::string findCover(const StreamMetadata& tags, const CoverSearch& search, CoverIndexCache& cache)
{
    // The tag's path is kept as the last resort even when no such file exists, so the caller still
    // gets the name the tag pointed at.
    std::string fromTag = resolveCoverTag(tags.cover, search);
    // An existing file named by the tag wins over both searches.
    if (!fromTag.empty() && isRegularFile(fromTag)) return fromTag;
    if (std::string found = findCoverInArtistFolders(tags, search); !found.empty()) return found;
    if (std::string found = findCoverByName(tags, search, cache); !found.empty()) return found;
    return fromTag;
}

std::string resolveCoverTag(const std::string& tag, const CoverSearch& search)
{
    std::string text = tag;
    if (isUrl(text)) {
        text = urlFileName(text);
        // Decoding may have made "%2F.." into a path: a URL gives a plain file name or nothing.
        if (!isSafeComponent(text)) return {};
    }
    if (text.empty()) return {};
    if (isUnexpandedPlaceholder(text)) return {};
    // For network tags, a leading separator or any ':' is refused here, before the absolute branch
    // is reached.
    if (search.restricted && !isSafeRelativeName(text)) return {};
    if (fileNamePart(text) == kNoCoverImage) return {};
    if (isAbsolute(text)) return search.restricted ? std::string() : text;
    // A relative name is only ever looked up below the search folders.
    if (!isSafeRelativeName(text)) return {};
    for (const std::string& folder : searchFolders(search)) {
        std::string candidate = join(folder, text);
        if (isRegularFile(candidate)) return candidate;
    }
    // When the name exists in no folder, its path under the user's cover folder is still returned
    // and may name no file; with no cover folder the result is empty.
    if (!search.coverFolder.empty()) return join(search.coverFolder, text);
    return {};
}

std::string findCoverInArtistFolders(const StreamMetadata& tags, const CoverSearch& search)
{
    const std::string& artist = tags.artist;
    if (artist.empty() || tags.cover.empty()) return {};
    // Refuses an artist holding a separator or ':', so it stays one folder name below each search
    // folder.
    if (artist.find_first_of("/\\:") != std::string::npos || !isSafeComponent(artist)) return {};
    const std::string name = fileNameOfLocation(tags.cover);
    if (!isSafeComponent(name)) return {};

    const std::vector<std::string> folders = searchFolders(search);
    std::vector<std::string> candidates;
    const auto first = static_cast<unsigned char>(artist.front());
    // A first byte of 0x80 or more is not ASCII, so no letter folder is tried. An ASCII first
    // character is upper-cased when it is a small letter and used as it is otherwise: "abba" under
    // F gives F/A/abba/<name> before F/abba/<name>, and "2pac" gives F/2/2pac/<name>.
    if (first < 0x80) {
        const char letter =
            first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : artist.front();
        for (const std::string& folder : folders)
            candidates.push_back((fs::path(folder) / std::string(1, letter) / artist / name).string());
    }
    for (const std::string& folder : folders)
        candidates.push_back((fs::path(folder) / artist / name).string());
    for (const std::string& candidate : candidates) {
        if (isRegularFile(candidate)) return candidate;
    }
    return {};
}

std::string findCoverByName(const StreamMetadata& tags, const CoverSearch& search, CoverIndexCache& cache)
{
    if (tags.title.empty()) return {};
    std::vector<std::string> keys;
    // In each folder the "artist - title" key is tried before the plain title, so "Abba" and "SOS"
    // look for "abba - sos" and then "sos".
    if (!tags.artist.empty()) keys.push_back(coverNameKey(tags.artist + " - " + tags.title));
    keys.push_back(coverNameKey(tags.title));
    return cache.find(searchFolders(search), keys);
}

std::string coverNameKey(std::string_view text)
{
    std::string key;
    key.reserve(text.size());
    bool blank = false;
    // Blanks before the first kept character and after the last are dropped, and runs between
    // become one space: "  The_Song  Title " gives "the song title".
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '_') {
            blank = true;
            continue;
        }
        if (blank && !key.empty()) key += ' ';
        blank = false;
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
        // Matches the UTF-8 form of U+2010..U+2015 and skips its two trailing bytes; a sequence
        // cut short at the end is copied byte by byte.
        if (byte(at) == 0xE2 && at + 2 < text.size() && byte(at + 1) == 0x80 && byte(at + 2) >= 0x90 &&
            byte(at + 2) <= 0x95) {
            key += '-';
            at += 2;
        } else if (c >= 'A' && c <= 'Z') {
            key += static_cast<char>(c - 'A' + 'a');
        } else {
            key += c;
        }
    }
    return key;
}

std::vector<std::string> radioDjImageFolders()
{
    std::string prefix;
    // An empty WINEPREFIX or HOME counts as unset; with neither there is no prefix and so no
    // folder.
    if (const char* wine = std::getenv("WINEPREFIX"); wine && *wine) {
        prefix = wine;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        prefix = std::string(home) + "/.wine";
    } else {
        return {};
    }
    std::vector<std::string> folders;
    // Newest version first; only paths that are directories are kept, and a check that fails
    // counts as missing.
    for (const char* folder : {"RadioDJv3/Images", "RadioDJv2/Images", "RadioDJ/Images"}) {
        const std::string path = prefix + "/drive_c/" + folder;
        std::error_code error;
        if (fs::is_directory(fs::path(path), error)) folders.push_back(path);
    }
    return folders;
}

std::string fileNameOfLocation(std::string_view text)
{
    if (isUrl(text)) return urlFileName(text);
    return fileNamePart(text);
}

std::string percentDecode(std::string_view text)
{
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        // Both hex digits must be present: "%4" at the end or "%zz" is copied as it stands.
        if (text[at] == '%' && at + 2 < text.size() && hexValue(text[at + 1]) >= 0 &&
            hexValue(text[at + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[at + 1]) * 16 + hexValue(text[at + 2]));
            at += 2;
        } else {
            out += text[at];
        }
    }
    return out;
}

bool isSafeRelativeName(std::string_view text)
{
    if (text.empty() || text == "." || text == "..") return false;
    // Any ':' refuses the name, which keeps out drive letters such as "C:x".
    if (isSeparator(text.front()) || text.find(':') != std::string_view::npos) return false;
    size_t start = 0;
    // start may reach the size, so the segment after the last separator is checked too: "a/.." is
    // refused by its last part, while "a/..b" is allowed.
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of("/\\", start), text.size());
        if (text.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace kestrelux::metadata
