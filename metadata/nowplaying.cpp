/*
 * Turns the raw bytes of now-playing files and messages into UTF-8 and then into StreamMetadata.
 * Decoding looks for a byte-order mark first, then validates UTF-8, and falls back to
 * Windows-1252; the converters share appendUtf8. Parsing tries XML elements first, found by a
 * tolerant tag search rather than a full parser, and then KEY=value tags scanned at separator
 * boundaries. Both parsers clear fields that still hold a "$name$" placeholder, each with its own
 * rule for what counts as one.
 */
#include "metadata/nowplaying.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kestrelux::metadata {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// 0x80..0x9F of Windows-1252; 0 marks the five undefined positions.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint8_t byteAt(std::string_view text, size_t at)
{
    return static_cast<uint8_t>(text[at]);
}

// Walks each sequence from its lead byte. It rejects stray continuation bytes, lead bytes of 0xF8
// and above, truncated sequences, overlong forms, surrogates and values above U+10FFFF. Example:
// 0xC0 0x80 decodes to 0, below the minimum 0x80, so the text is not valid.
bool isValidUtf8(std::string_view text)
{
    size_t at = 0;
    while (at < text.size()) {
        const uint8_t lead = byteAt(text, at);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        size_t length = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        // Compared as a remaining count rather than at + length, so a short tail fails without
        // reading past the end.
        if (length > text.size() - at) return false;
        for (size_t i = 1; i < length; ++i) {
            const uint8_t follower = byteAt(text, at + i);
            if ((follower & 0xC0) != 0x80) return false;
            value = (value << 6) | (follower & 0x3F);
        }
        if (value < minimum || (value > 0xD7FF && value < 0xE000) || value > 0x10FFFF) return false;
        at += length;
    }
    return true;
}

// Used both to find where a key may start and to strip the trailing separator off a value.
bool isKeySeparator(char c)
{
    return c == '\n' || c == '\r' || c == '&' || c == ';' || c == '^' || c == '|';
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Both sides are lowered, so lowerName works in any case; kKeys passes upper-case names.
bool equalsIgnoringCase(std::string_view text, std::string_view lowerName)
{
    if (text.size() != lowerName.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (asciiLower(text[i]) != asciiLower(lowerName[i])) return false;
    }
    return true;
}

enum class Field { Artist, Title, Album, Cover, Year, None };

// Field::None rows are matched only so that their values end the previous value; fieldOf gives
// them no target, so they are never stored.
struct KeyRow {
    std::string_view key;
    Field field;
};

// Tried in this order at every place where a key may start.
constexpr std::array<KeyRow, 13> kKeys = {{{"ARTIST", Field::Artist},
                                           {"TITLE", Field::Title},
                                           {"ALBUM", Field::Album},
                                           {"IMAGE", Field::Cover},
                                           {"COVER", Field::Cover},
                                           {"ALBUM_COVER", Field::Cover},
                                           {"ALBUMCOVER", Field::Cover},
                                           {"ALBUMART", Field::Cover},
                                           {"ARTWORK", Field::Cover},
                                           {"DURATION", Field::None},
                                           {"YEAR", Field::Year},
                                           {"GENRE", Field::None},
                                           {"COMMENT", Field::None}}};

std::string* fieldOf(StreamMetadata& tags, Field field)
{
    switch (field) {
    case Field::Artist:
        return &tags.artist;
    case Field::Title:
        return &tags.title;
    case Field::Album:
        return &tags.album;
    case Field::Cover:
        return &tags.cover;
    case Field::Year:
        return &tags.year;
    case Field::None:
        return nullptr;
    }
    return nullptr;
}

bool isPlaceholderInnerChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isDollarWrapped(std::string_view value)
{
    return value.size() > 2 && value.front() == '$' && value.back() == '$';
}

// An unexpanded placeholder of the playout program such as "$artist$". The KEY=value rule only
// refuses what could be a real text (a blank, a dot or a path separator); the XML rule is narrower.
bool isKeyValuePlaceholder(std::string_view value)
{
    return isDollarWrapped(value) && value.find_first_of(" ./\\") == std::string_view::npos;
}

// Stricter than isKeyValuePlaceholder: the text between the dollars may hold only letters, digits,
// "-" and "_". "$artist$" is cleared, "$10 off$" is kept.
bool isXmlPlaceholder(std::string_view value)
{
    if (!isDollarWrapped(value)) return false;
    for (const char c : value.substr(1, value.size() - 2)) {
        if (!isPlaceholderInnerChar(c)) return false;
    }
    return true;
}

// Clears each of the five fields for which the rule holds; fields that are already empty are never
// cleared, since isDollarWrapped needs more than two characters.
template <typename Rule> void dropPlaceholders(StreamMetadata& tags, Rule isPlaceholder)
{
    for (std::string* field : {&tags.artist, &tags.title, &tags.album, &tags.cover, &tags.year}) {
        if (isPlaceholder(*field)) field->clear();
    }
}

// "<name" in any case followed by a blank, ">" or "/".
size_t findOpeningTag(std::string_view text, std::string_view name)
{
    // The character after the name must end it, so "<titles>" is not taken for "title". A "<" too
    // close to the end to hold the name and one more character stops the search.
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const size_t after = at + 1 + name.size();
        if (after >= text.size()) return std::string_view::npos;
        if (!equalsIgnoringCase(text.substr(at + 1, name.size()), name)) continue;
        const char next = text[after];
        // "/" too: "<title/>" is an empty element, not the start of a search for a later one.
        if (next == ' ' || next == '\t' || next == '>' || next == '/') return at;
    }
    return std::string_view::npos;
}

// Only the name after "</" is compared, in any case, starting from the end of the opening tag.
size_t findClosingTag(std::string_view text, std::string_view name, size_t from)
{
    for (size_t at = text.find("</", from); at != std::string_view::npos; at = text.find("</", at + 1)) {
        if (at + 2 + name.size() > text.size()) return std::string_view::npos;
        if (equalsIgnoringCase(text.substr(at + 2, name.size()), name)) return at;
    }
    return std::string_view::npos;
}

// One left-to-right pass: CDATA copied as it is, the five predefined entities decoded elsewhere.
std::string decodeElementContent(std::string_view content)
{
    static constexpr std::string_view kCdataStart = "<![CDATA[";
    static constexpr std::string_view kCdataEnd = "]]>";
    static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities = {
        {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}}};
    // Entities are decoded only when the name between "&" and the next ";" is one of the five;
    // "&#39;" and a lone "&" are copied as they stand. CDATA content is copied without entity
    // decoding, and an unterminated CDATA copies the rest. Example: "Tom &amp; Jerry" becomes "Tom
    // & Jerry".
    std::string out;
    out.reserve(content.size());
    size_t at = 0;
    while (at < content.size()) {
        if (content.substr(at, kCdataStart.size()) == kCdataStart) {
            const size_t start = at + kCdataStart.size();
            const size_t end = content.find(kCdataEnd, start);
            if (end == std::string_view::npos) {
                out.append(content.substr(start));
                break;
            }
            out.append(content.substr(start, end - start));
            at = end + kCdataEnd.size();
            continue;
        }
        if (content[at] == '&') {
            const size_t semicolon = content.find(';', at + 1);
            if (semicolon != std::string_view::npos) {
                const std::string_view name = content.substr(at + 1, semicolon - at - 1);
                bool decoded = false;
                for (const auto& [entity, character] : kEntities) {
                    if (name == entity) {
                        out += character;
                        at = semicolon + 1;
                        decoded = true;
                        break;
                    }
                }
                if (decoded) continue;
            }
        }
        out += content[at];
        ++at;
    }
    return out;
}

// Non-overlapping matches, left to right, in one pass, so a replacement is never searched again.
void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    size_t at = 0;
    for (size_t found = text.find(from); found != std::string::npos; found = text.find(from, at)) {
        out.append(text, at, found - at);
        out.append(to);
        at = found + from.size();
    }
    // No match was found, so text stays untouched and out is discarded.
    if (at == 0) return;
    out.append(text, at, std::string::npos);
    text = std::move(out);
}

}  // namespace

// Order matters: the marks are checked before validation, so UTF-16LE with its mark is never read
// as Windows-1252. UTF-16 without a mark is not detected.
std::string decodeNowPlayingText(std::string_view bytes)
{
    if (bytes.size() > 2 && byteAt(bytes, 0) == 0xEF && byteAt(bytes, 1) == 0xBB && byteAt(bytes, 2) == 0xBF)
        return std::string(bytes.substr(3));
    if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xFE)
        return utf16LeToUtf8(bytes.substr(2));
    if (isValidUtf8(bytes)) return std::string(bytes);
    return windows1252ToUtf8(bytes);
}

// Surrogate pairs are combined. Example: 0xD83D followed by 0xDE00 gives 0x10000 + 0x3D * 0x400 +
// 0x200 = 0x1F600. A high surrogate without a following low one, and a lone low one, each become
// U+FFFD.
std::string utf16LeToUtf8(std::string_view bytes)
{
    const size_t units = bytes.size() / 2;
    auto unitAt = [&](size_t i) {
        return static_cast<char32_t>(byteAt(bytes, 2 * i) | (byteAt(bytes, 2 * i + 1) << 8));
    };
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < units; ++i) {
        const char32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 < units) {
                const char32_t low = unitAt(i + 1);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    appendUtf8(out, 0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
            appendUtf8(out, kReplacement);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

// Bytes below 0x80 are copied; bytes 0xA0 to 0xFF are the same code point and take two UTF-8
// bytes; 0x80 to 0x9F go through the table. The reserve allows for half of the bytes doubling.
std::string windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = byteAt(bytes, i);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else if (b >= 0xA0) {
            appendUtf8(out, b);
        } else {
            const char16_t mapped = kWindows1252High[b - 0x80];
            appendUtf8(out, mapped == 0 ? kReplacement : mapped);
        }
    }
    return out;
}

// Example: U+00E9 is below 0x800, so it becomes 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, char32_t codePoint)
{
    auto put = [&](uint32_t value) { out += static_cast<char>(static_cast<uint8_t>(value)); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint <= 0x10FFFF) {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
}

std::string firstLine(std::string_view text)
{
    return std::string(text.substr(0, text.find_first_of("\r\n")));
}

std::optional<StreamMetadata> parseNowPlaying(std::string_view text)
{
    if (auto tags = parseNowPlayingXml(text)) return tags;
    return parseKeyValueTags(text);
}

std::optional<StreamMetadata> parseNowPlayingXml(std::string_view text)
{
    // Text with no "<" cannot hold an element, so it goes straight to the KEY=value parser.
    if (text.find('<') == std::string_view::npos) return std::nullopt;
    const auto artist = xmlElementText(text, "artist");
    const auto title = xmlElementText(text, "title");
    if (!artist && !title) return std::nullopt;
    StreamMetadata tags;
    tags.artist = artist.value_or("");
    tags.title = title.value_or("");
    tags.album = xmlElementText(text, "album").value_or("");
    tags.year = xmlElementText(text, "year").value_or("");
    // The first of these names with non-empty text wins, so an empty <image/> does not hide a
    // later <cover>.
    for (const std::string_view name : {"image", "cover", "album_cover", "albumart", "artwork"}) {
        auto cover = xmlElementText(text, name);
        if (cover && !cover->empty()) {
            tags.cover = std::move(*cover);
            break;
        }
    }
    dropPlaceholders(tags, isXmlPlaceholder);
    return tags;
}

// Records each recognised key at the text start or after a separator, then takes each value up to
// where the next recorded key starts. Example: "ARTIST=Tom & Jerry|TITLE=X" gives artist "Tom &
// Jerry" and title "X", because " Jerry" after "&" is no key. A repeated key overwrites the
// earlier value.
std::optional<StreamMetadata> parseKeyValueTags(std::string_view text)
{
    struct Found {
        Field field;
        size_t keyStart;
        size_t valueStart;
        bool artistOrTitle;
    };
    std::vector<Found> found;
    size_t at = 0;
    while (at < text.size()) {
        if (at == 0 || isKeySeparator(text[at - 1])) {
            bool matched = false;
            for (const KeyRow& row : kKeys) {
                const size_t equals = at + row.key.size();
                // The "=" must follow the key directly; "ARTIST =" is not a key.
                if (equals >= text.size() || text[equals] != '=') continue;
                if (!equalsIgnoringCase(text.substr(at, row.key.size()), row.key)) continue;
                const bool artistOrTitle = row.field == Field::Artist || row.field == Field::Title;
                found.push_back({row.field, at, equals + 1, artistOrTitle});
                // Scanning resumes at the value, so text inside a value starts a key only after a
                // separator.
                at = equals + 1;
                matched = true;
                break;
            }
            if (matched) continue;
        }
        ++at;
    }
    bool hasArtistOrTitle = false;
    for (const Found& key : found)
        hasArtistOrTitle = hasArtistOrTitle || key.artistOrTitle;
    if (!hasArtistOrTitle) return std::nullopt;

    StreamMetadata tags;
    for (size_t i = 0; i < found.size(); ++i) {
        // The value runs up to the next key's start, including the separator before it; that
        // separator is stripped next, so "ARTIST=A&TITLE=B" gives "A".
        const size_t end = i + 1 < found.size() ? found[i + 1].keyStart : text.size();
        std::string_view value = text.substr(found[i].valueStart, end - found[i].valueStart);
        while (!value.empty() && isKeySeparator(value.back()))
            value.remove_suffix(1);
        if (std::string* field = fieldOf(tags, found[i].field)) *field = std::string(trimBlanks(value));
    }
    dropPlaceholders(tags, isKeyValuePlaceholder);
    return tags;
}

// Only the first opening tag of the name is used; if it has no closing tag the result is none, and
// a later element of that name is not tried.
std::optional<std::string> xmlElementText(std::string_view text, std::string_view name)
{
    const size_t open = findOpeningTag(text, name);
    if (open == std::string_view::npos) return std::nullopt;
    const size_t openEnd = text.find('>', open);
    if (openEnd == std::string_view::npos) return std::nullopt;
    // openEnd is past the "<", so openEnd - 1 stays inside the text; "<cover/>" and "<cover />"
    // both give an empty string.
    if (text[openEnd - 1] == '/') return std::string();
    const size_t close = findClosingTag(text, name, openEnd);
    if (close == std::string_view::npos) return std::nullopt;
    // Trimmed both before and after decoding, so blanks coming from CDATA or entities are removed
    // too.
    const std::string decoded =
        decodeElementContent(trimBlanks(text.substr(openEnd + 1, close - openEnd - 1)));
    return std::string(trimBlanks(decoded));
}

// Line breaks are not blanks here and are kept.
std::string_view trimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Example: "&amp;lt;" becomes "&lt;" and stays so, because "&lt;" is replaced before "&amp;".
std::string decodeXmlEntities(std::string text)
{
    replaceAll(text, "&lt;", "<");
    replaceAll(text, "&gt;", ">");
    replaceAll(text, "&quot;", "\"");
    replaceAll(text, "&apos;", "'");
    replaceAll(text, "&amp;", "&");
    return text;
}

}  // namespace kestrelux::metadata
