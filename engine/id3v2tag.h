#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelux {

// An ID3v2.4 tag with UTF-8 text frames TIT2, TPE1, TALB, TDRC, TSSE (each only when its text is not
// empty), no padding and no footer; empty when every text is empty.
std::vector<uint8_t> buildId3v2Tag(std::string_view title, std::string_view artist, std::string_view album,
                                   std::string_view date, std::string_view encoder);

// One ID3v2.4 text frame: id, synchsafe size, no flags, encoding byte 3 (UTF-8), the text unterminated.
void appendId3TextFrame(std::vector<uint8_t>& tag, const char (&frameId)[5], std::string_view text);

}  // namespace kestrelux
