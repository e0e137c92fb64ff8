/*
 * Finds single values in service answers by plain substring search: the quoted key or opening tag
 * is located, blanks and separators are skipped by position, and digits are read with readNumber.
 * Each search settles on the first occurrence that qualifies, so a later repeat of the key is
 * never considered.
 */
#include "metadata/textsearch.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace kestrelux {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

size_t skipBlanks(std::string_view text, size_t at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

// Decimal digits at position at; strtoll's saturation on overflow.
int64_t readNumber(std::string_view text, size_t at)
{
    size_t end = at;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    const std::string digits(text.substr(at, end - at));
    // Too many digits saturate at INT64_MAX, which clampCount later narrows to the int32 range.
    return std::strtoll(digits.c_str(), nullptr, 10);
}

std::string quoted(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

}  // namespace

std::optional<int64_t> jsonNumber(std::string_view text, std::string_view key)
{
    const std::string needle = quoted(key);
    for (size_t found = text.find(needle); found != std::string_view::npos;
         found = text.find(needle, found + 1)) {
        size_t at = skipBlanks(text, found + needle.size());
        // An occurrence that no colon follows, such as the key used as a value, is passed over.
        if (at >= text.size() || text[at] != ':') continue;
        ++at;
        while (at < text.size() && (isBlank(text[at]) || text[at] == '"'))
            ++at;
        if (at < text.size() && isDigit(text[at])) return readNumber(text, at);
        // The first key with a colon decides: {"count": "42"} gives 42, {"count": null} gives none
        // without looking further.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> jsonString(std::string_view text, std::string_view key)
{
    const std::string needle = quoted(key);
    const size_t found = text.find(needle);
    // Only the first occurrence is tried, unlike jsonNumber.
    if (found == std::string_view::npos) return std::nullopt;
    size_t at = skipBlanks(text, found + needle.size());
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    at = skipBlanks(text, at + 1);
    if (at >= text.size() || text[at] != '"') return std::nullopt;
    std::string value;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\') {
            // A backslash as the last character ends the value; before a quote it keeps that
            // quote, so "a\"b" reads as a"b.
            if (++at >= text.size()) break;
        }
        value += text[at];
    }
    return value;
}

std::optional<int64_t> xmlTagNumber(std::string_view text, std::string_view tag)
{
    const std::string open = "<" + std::string(tag) + ">";
    const size_t found = text.find(open);
    if (found == std::string_view::npos) return std::nullopt;
    const size_t at = skipBlanks(text, found + open.size());
    if (at >= text.size() || !isDigit(text[at])) return std::nullopt;
    return readNumber(text, at);
}

int32_t clampCount(int64_t count)
{
    if (count < 0) return 0;
    if (count > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(count);
}

}  // namespace kestrelux
