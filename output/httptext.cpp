/*
 * Text helpers for the HTTP-style sinks. They build request header lines, read the status of an
 * answer head, and provide the percent and base64 encodings used for title URLs and Basic
 * authorization.
 */
#include "output/httptext.h"

namespace kestrelux {

std::string songText(const StreamMetadata& metadata)
{
    if (!metadata.artist.empty() && !metadata.title.empty()) return metadata.artist + " - " + metadata.title;
    if (!metadata.artist.empty()) return metadata.artist;
    return metadata.title;
}

bool isSecureScheme(const std::string& scheme)
{
    return scheme == "https" || scheme == "rtmps";
}

int parseHttpStatus(const std::string& head)
{
    // rfind starting at position 0 only tests for the prefix.
    if (head.rfind("HTTP/", 0) != 0) return 0;
    const size_t blank = head.find(' ');
    if (blank == std::string::npos) return 0;
    int status = 0;
    // Reads at most four digits after the first blank. "HTTP/1.1 200 OK" gives 200, stopping at
    // the blank after it; "HTTP/1.1 OK" gives 0.
    for (size_t i = blank + 1; i < head.size() && i <= blank + 4; ++i) {
        if (head[i] < '0' || head[i] > '9') break;
        status = status * 10 + (head[i] - '0');
    }
    return status;
}

void appendHeaderLine(std::string& request, const std::string& name, const std::string& value)
{
    if (value.empty()) return;
    request += name;
    request += ": ";
    // The name is added as given; only the value is cleaned.
    request += stripLineBreaks(value);
    request += "\r\n";
}

std::string stripLineBreaks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '\0' && c != '\r' && c != '\n') out += c;
    return out;
}

std::string urlEncode(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~';
        if (plain) {
            out += c;
        } else {
            out += '%';
            // Upper-case hex, two digits per byte: a space becomes %20, and each UTF-8 byte of a
            // non-ASCII letter is encoded on its own.
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string base64Encode(const uint8_t* bytes, size_t size)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    if (!bytes || size == 0) return out;
    out.reserve((size + 2) / 3 * 4);
    // Each group of three bytes becomes four characters, and a short last group is padded with
    // "=": "Ma" gives "TWE=".
    for (size_t i = 0; i < size; i += 3) {
        const size_t left = size - i;
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                               (left > 2 ? uint32_t{bytes[i + 2]} : 0);
        out += kAlphabet[(group >> 18) & 0x3F];
        out += kAlphabet[(group >> 12) & 0x3F];
        out += left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        out += left > 2 ? kAlphabet[group & 0x3F] : '=';
    }
    return out;
}

std::string base64Encode(const std::string& bytes)
{
    return base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace kestrelux
