#pragma once

#include "engine/streammetadata.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrelux {

// Answer heads of HTTP-style servers are read up to this size.
constexpr size_t kMaxAnswerHeadBytes = 16384;

// "artist - title" when both are set, else the one that is set (possibly empty).
std::string songText(const StreamMetadata& metadata);

// True exactly for "https" and "rtmps".
bool isSecureScheme(const std::string& scheme);

// The status of an answer head: 0 unless it begins with "HTTP/"; else the up to four digits after
// the first blank (0 when there are none).
int parseHttpStatus(const std::string& head);

// Appends "name: value\r\n" with the line breaks taken out of value; nothing when value is empty.
void appendHeaderLine(std::string& request, const std::string& name, const std::string& value);

// The text without NUL, CR and LF bytes, so that it cannot end a protocol line early.
std::string stripLineBreaks(const std::string& text);

// Percent-encodes every byte but letters, digits and "-._~".
std::string urlEncode(const std::string& text);

// RFC 4648 base64 with padding and without line breaks.
std::string base64Encode(const uint8_t* bytes, size_t size);
std::string base64Encode(const std::string& bytes);

}  // namespace kestrelux
