#pragma once

#include "engine/streammetadata.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrelux::metadata {

// Now-playing texts as playout programs and players write them: raw bytes in UTF-8, UTF-16LE or
// Windows-1252, holding a plain line, a small XML document or KEY=value tags. Pure functions; any
// thread.

// The bytes of a now-playing file or message as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16LE
// with its byte-order mark is converted, valid UTF-8 stays as it is, anything else is read as
// Windows-1252.
std::string decodeNowPlayingText(std::string_view bytes);

// UTF-16LE without its byte-order mark; an odd last byte is ignored, lone surrogates become U+FFFD.
std::string utf16LeToUtf8(std::string_view bytes);

// Windows-1252; its five undefined positions become U+FFFD.
std::string windows1252ToUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point; nothing for one above U+10FFFF.
void appendUtf8(std::string& out, char32_t codePoint);

// The text up to the first carriage return or line feed.
std::string firstLine(std::string_view text);

// XML elements first, then KEY=value tags; none when the text is in neither format.
std::optional<StreamMetadata> parseNowPlaying(std::string_view text);

// Elements artist, title, album, year and the first non-empty of image, cover, album_cover,
// albumart, artwork; none unless an artist or a title element is present.
std::optional<StreamMetadata> parseNowPlayingXml(std::string_view text);

// KEY=value pairs separated by line breaks, "&", ";", "^" or "|"; none unless an ARTIST or a TITLE
// key is present.
std::optional<StreamMetadata> parseKeyValueTags(std::string_view text);

// The trimmed, entity-decoded text of the first element of that name (given in lower case, matched
// in any case); empty for an empty element, none when there is no such element.
std::optional<std::string> xmlElementText(std::string_view text, std::string_view name);

// The text without leading and trailing spaces and tabs.
std::string_view trimBlanks(std::string_view text);

// The five predefined entities, each replaced everywhere, "&amp;" last so nothing is decoded twice.
std::string decodeXmlEntities(std::string text);

}  // namespace kestrelux::metadata
