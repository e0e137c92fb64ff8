#pragma once

#include "engine/streammetadata.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrelux {

// The bytes a server sent in place of a Shoutcast 2 message, for an error text: the first (up to)
// 24 between single quotes when they are all printable ASCII, else the first (up to) 12 as "%02X ".
std::string describeBytes(const uint8_t* bytes, size_t count);

// 0 JPEG, 1 PNG, 2 BMP, 3 GIF (by the first bytes); -1 for anything else.
int imageTypeOf(const std::vector<uint8_t>& bytes);

// The five XML specials become entities; control bytes other than TAB are dropped.
std::string xmlEscape(const std::string& text);
// "<name>escaped value</name>\n", nothing when the value is empty.
void appendXmlElement(std::string& xml, const char* name, const std::string& value);
// The in-band title document: TIT2, TPE1 and TALB when set, and always TENC.
std::string buildMetadataXml(const StreamMetadata& metadata);

}  // namespace kestrelux
