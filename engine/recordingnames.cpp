/*
 * Turns a file-name pattern into a recording's file name and finds a path for it that no file has
 * yet. expandFileNamePattern copies the pattern, replacing one-letter %-codes with fields of a
 * local calendar time, and %artist%, %title%, %station% and %ext% with those texts after
 * sanitizeFileNamePart has cleaned them. That cleaning drops control bytes, turns characters
 * forbidden on common file systems into '-', collapses runs of spaces, trims, cuts to
 * kMaxNamePartBytes on a UTF-8 boundary and guards reserved device names. uniquePath then probes
 * the file system for numbered variants of the result.
 */
#include "engine/recordingnames.h"

#include <array>
#include <cstdio>

namespace kestrelux {

namespace {

// A limit in bytes, not characters; the cut text is trimmed again, so the result can end up
// shorter.
constexpr size_t kMaxNamePartBytes = 80;

// Only A to Z change; the bytes of UTF-8 sequences are all 0x80 or above and pass unchanged, so
// matching ignores case for ASCII only.
std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// At least two digits and never cut: 7 gives "07", 123 gives "123".
std::string twoDigits(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// Compares the whole name without regard to case: "CON" and "Com1" match, "con.txt" and "com0" do
// not.
bool isReservedDeviceName(const std::string& name)
{
    static constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
    const std::string lower = asciiLower(name);
    for (std::string_view reserved : kPlain)
        if (lower == reserved) return true;
    return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1' &&
           lower[3] <= '9';
}

// Cuts at most maxBytes bytes without splitting a UTF-8 sequence.
std::string cutUtf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    // step back over continuation bytes to the start of the character that straddles the cut
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    // Example: "ab" followed by the two bytes of "é", with maxBytes 3: text[3] is a continuation
    // byte, so end steps back to 2 and "ab" is returned.
    return text.substr(0, end);
}

bool fileExists(const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // a status that cannot be read counts as free: the open itself will report the problem
    return !error && std::filesystem::exists(status);
}

}  // namespace

// Example: " .mix. " gives "mix"; a text made only of such characters gives an empty string.
std::string trimNameEdges(std::string_view text)
{
    auto isEdge = [](char c) { return c == ' ' || c == '\t' || c == '.'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isEdge(text[begin]))
        ++begin;
    while (end > begin && isEdge(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string sanitizeFileNamePart(std::string_view text)
{
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, tab and newline among them, are dropped rather than replaced, so the
        // spaces on either side of one meet and collapse below.
        if (byte < 0x20) continue;
        switch (c) {
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            // Example: "AC/DC" becomes "AC-DC".
            c = '-';
            break;
        default:
            break;
        }
        if (c == ' ' && !cleaned.empty() && cleaned.back() == ' ') continue;
        cleaned += c;
    }
    std::string result = trimNameEdges(cleaned);
    // Cutting can leave a space or dot at the new end, hence the second trim.
    if (result.size() > kMaxNamePartBytes) result = trimNameEdges(cutUtf8(result, kMaxNamePartBytes));
    // Checked on the final text, so "con." is first trimmed to "con" and then becomes "con_".
    if (isReservedDeviceName(result)) result += '_';
    // Example: "..." or an empty text ends up here as "Unknown".
    if (result.empty()) result = "Unknown";
    return result;
}

std::string expandFileNamePattern(std::string_view pattern, const RecordingNames& names,
                                  const std::tm& localTime)
{
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != '%') {
            out += pattern[i++];
            continue;
        }
        // A '%' as the last character is kept as it is.
        if (i + 1 >= pattern.size()) {
            out += '%';
            ++i;
            continue;
        }
        const char next = pattern[i + 1];
        switch (next) {
        case '%':
            out += '%';
            i += 2;
            continue;
        case 'Y':
            // tm_year counts from 1900 and tm_mon below counts from 0; the year is not padded.
            out += std::to_string(localTime.tm_year + 1900);
            i += 2;
            continue;
        case 'm':
            out += twoDigits(localTime.tm_mon + 1);
            i += 2;
            continue;
        case 'd':
            out += twoDigits(localTime.tm_mday);
            i += 2;
            continue;
        case 'H':
            out += twoDigits(localTime.tm_hour);
            i += 2;
            continue;
        case 'M':
            out += twoDigits(localTime.tm_min);
            i += 2;
            continue;
        case 'S':
            out += twoDigits(localTime.tm_sec);
            i += 2;
            continue;
        default:
            break;
        }
        // Any other character opens a %name% field that runs to the next '%'; when there is none,
        // the '%' is copied and the scan goes on, so "50%off" stays as it is.
        const size_t close = pattern.find('%', i + 1);
        if (close == std::string_view::npos || close == i + 1) {
            out += '%';
            ++i;
            continue;
        }
        const std::string_view name = pattern.substr(i + 1, close - i - 1);
        // Field names match without regard to case, so %Artist% works. Only the four texts are
        // sanitized; the pattern's own text and the time fields are copied unchanged. An unknown
        // field such as "%album%" is copied whole.
        const std::string key = asciiLower(name);
        if (key == "artist")
            out += sanitizeFileNamePart(names.artist);
        else if (key == "title")
            out += sanitizeFileNamePart(names.title);
        else if (key == "station")
            out += sanitizeFileNamePart(names.station);
        else if (key == "ext")
            out += sanitizeFileNamePart(names.ext);
        else
            out.append(pattern.substr(i, close - i + 1));
        // The closing '%' is consumed even for an unknown field: "%x%Y" gives "%x%Y", not "%x"
        // followed by a year.
        i = close + 1;
    }
    return out;
}

// Example: if "/rec/show.mp3" exists, "/rec/show (2).mp3", "/rec/show (3).mp3" and so on are tried
// in turn.
std::filesystem::path uniquePath(const std::filesystem::path& path)
{
    if (!fileExists(path)) return path;
    const std::filesystem::path folder = path.parent_path();
    // Stem and extension split at the last dot: "a.b.mp3" gives "a.b (2).mp3", and a name without
    // a dot gets the number at its end.
    const std::string stem = path.stem().string();
    const std::string extension = path.extension().string();
    // Recordings are opened with truncation, so an existing file must never be the answer; past 999 the
    // numbering just goes on.
    constexpr int kLastNumber = 99999;
    for (int n = 2; n <= kLastNumber; ++n) {
        std::filesystem::path candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
        if (!fileExists(candidate)) return candidate;
    }
    // Reached when every number up to kLastNumber is taken.
    return {};
}

}  // namespace kestrelux
