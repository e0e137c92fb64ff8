#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelux {

// Plain searches in web-service and status-page answers; no JSON or XML parser.

// The number after the first "key" that a ":" follows (blanks and quotes skipped, so a number given
// as a string is read too). None when no digit comes next; no minus sign is taken.
std::optional<int64_t> jsonNumber(std::string_view text, std::string_view key);

// The string after the first "key": every character up to the next unescaped quote, a backslash
// dropped and the next character taken as it is (no escape is decoded); an unclosed string runs to
// the end of the text.
std::optional<std::string> jsonString(std::string_view text, std::string_view key);

// The number right after the first <tag> (blanks allowed before it).
std::optional<int64_t> xmlTagNumber(std::string_view text, std::string_view tag);

// A count from an answer, clamped into 0 ... 2147483647.
int32_t clampCount(int64_t count);

}  // namespace kestrelux
