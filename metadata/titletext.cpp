/*
 * Normalises title bytes and splits or joins artist and title text.
 */
#include "metadata/titletext.h"

#include "metadata/nowplaying.h"

namespace kestrelux::metadata {

namespace {

bool isTitleSeparator(unsigned char c)
{
    return c < 33 || c == 127;
}

bool isUtf8Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::string cleanTitle(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool separated = false;
    for (const char c : text) {
        // Each run of control bytes and spaces becomes one space, and only between kept
        // characters, so "  A\t\tB \n" gives "A B".
        if (isTitleSeparator(static_cast<unsigned char>(c))) {
            separated = true;
            continue;
        }
        if (separated && !out.empty()) out += ' ';
        separated = false;
        out += c;
    }
    if (out.size() > kMaxTitleBytes) {
        size_t cut = kMaxTitleBytes;
        // Backs the cut onto a UTF-8 lead byte so that no character is split; trailing spaces left
        // by the cut are then removed.
        while (cut > 0 && isUtf8Continuation(static_cast<unsigned char>(out[cut])))
            --cut;
        out.resize(cut);
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
    }
    return out;
}

StreamMetadata splitArtistTitle(std::string_view text)
{
    StreamMetadata tags;
    // Only the first " - " splits: "A - B - C" gives artist "A" and title "B - C".
    const size_t dash = text.size() >= 3 ? text.find(" - ") : std::string_view::npos;
    if (dash == std::string_view::npos) {
        tags.title = std::string(trimBlanks(text));
    } else {
        tags.artist = std::string(trimBlanks(text.substr(0, dash)));
        tags.title = std::string(trimBlanks(text.substr(dash + 3)));
    }
    return tags;
}

std::string displayTitle(const StreamMetadata& tags)
{
    if (!tags.artist.empty() && !tags.title.empty()) return tags.artist + " - " + tags.title;
    if (!tags.artist.empty()) return tags.artist;
    return tags.title;
}

}  // namespace kestrelux::metadata
