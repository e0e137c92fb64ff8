/*
 * Helpers for the Shoutcast 2 sink's text and image handling. describeBytes turns a server's
 * unexpected reply into error text. imageTypeOf picks the image kind from the leading bytes.
 * buildMetadataXml composes the in-band title document from appendXmlElement and xmlEscape. None
 * of them keeps state.
 */
#include "output/ultravoxtext.h"

#include <algorithm>
#include <cstdio>

namespace kestrelux {

namespace {

// Printable replies are quoted up to this many bytes; the hex form below is capped at kHexBytes.
constexpr size_t kQuotedBytes = 24;
constexpr size_t kHexBytes = 12;
constexpr const char* kEncoderName = "Quillonwave";

// Returns false when bytes is shorter than the prefix, so std::equal never reads past the end.
bool startsWith(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

std::string describeBytes(const uint8_t* bytes, size_t count)
{
    // A count of 0 passes the printable test on an empty range and gives "''".
    if (!bytes) return {};
    const size_t quoted = std::min(count, kQuotedBytes);
    // Only the first kQuotedBytes are checked, so a 30-byte reply that is printable up to byte 24
    // is quoted even if byte 25 is not.
    if (std::all_of(bytes, bytes + quoted, [](uint8_t b) { return b >= 0x20 && b <= 0x7E; })) {
        std::string out(1, '\'');
        out.append(reinterpret_cast<const char*>(bytes), quoted);
        out += '\'';
        return out;
    }
    std::string out;
    // Each byte adds three characters, trailing space included: bytes 00 01 FF give "00 01 FF ".
    for (size_t i = 0; i < std::min(count, kHexBytes); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
        out += hex;
    }
    return out;
}

int imageTypeOf(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() > 2 && startsWith(bytes, {0xFF, 0xD8, 0xFF})) return 0;
    // PNG also needs at least 8 bytes, although only 4 are compared.
    if (bytes.size() >= 8 && startsWith(bytes, {0x89, 'P', 'N', 'G'})) return 1;
    if (startsWith(bytes, {'B', 'M'})) return 2;
    if (bytes.size() > 3 && startsWith(bytes, {'G', 'I', 'F', '8'})) return 3;
    return -1;
}

std::string xmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Compared unsigned, so UTF-8 bytes from 0x80 upward count as at least 0x20 and pass
        // through unchanged.
        const auto byte = static_cast<uint8_t>(c);
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            // CR and LF fall below 0x20 and are dropped too, so a value never spans lines.
            if (byte >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

void appendXmlElement(std::string& xml, const char* name, const std::string& value)
{
    // name is written as given, unescaped; callers pass fixed element names.
    if (value.empty()) return;
    xml += '<';
    xml += name;
    xml += '>';
    xml += xmlEscape(value);
    xml += "</";
    xml += name;
    xml += ">\n";
}

std::string buildMetadataXml(const StreamMetadata& metadata)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<metadata>\n";
    appendXmlElement(xml, "TIT2", metadata.title);
    appendXmlElement(xml, "TPE1", metadata.artist);
    appendXmlElement(xml, "TALB", metadata.album);
    // kEncoderName is never empty, so this element is always present.
    appendXmlElement(xml, "TENC", kEncoderName);
    xml += "</metadata>\n";
    return xml;
}

}  // namespace kestrelux
