/*
 * Builds an ID3v2.4 tag in memory. Each non-empty text becomes a frame, and the frames follow a
 * ten-byte header whose size counts only the frame bytes.
 */
#include "engine/id3v2tag.h"

#include <algorithm>

namespace kestrelux {
namespace {

constexpr uint64_t kSynchsafeMax = 0x0FFFFFFF;  // 28 bits, 7 per byte

void appendSynchsafe(std::vector<uint8_t>& out, uint64_t value)
{
    // Values above 28 bits are clamped. Each byte holds 7 bits, so 300 (0x12C) becomes 00 00 02
    // 2C.
    const auto v = static_cast<uint32_t>(std::min(value, kSynchsafeMax));
    out.push_back(static_cast<uint8_t>((v >> 21) & 0x7F));
    out.push_back(static_cast<uint8_t>((v >> 14) & 0x7F));
    out.push_back(static_cast<uint8_t>((v >> 7) & 0x7F));
    out.push_back(static_cast<uint8_t>(v & 0x7F));
}

}  // namespace

void appendId3TextFrame(std::vector<uint8_t>& tag, const char (&frameId)[5], std::string_view text)
{
    tag.insert(tag.end(), frameId, frameId + 4);
    // The size counts the encoding byte plus the text, hence the + 1.
    appendSynchsafe(tag, uint64_t{text.size()} + 1);
    // Two zero flag bytes.
    tag.push_back(0x00);
    tag.push_back(0x00);
    tag.push_back(0x03);  // UTF-8
    tag.insert(tag.end(), text.begin(), text.end());
}

std::vector<uint8_t> buildId3v2Tag(std::string_view title, std::string_view artist, std::string_view album,
                                   std::string_view date, std::string_view encoder)
{
    std::vector<uint8_t> frames;
    const std::pair<const char(&)[5], std::string_view> entries[] = {
        {"TIT2", title}, {"TPE1", artist}, {"TALB", album}, {"TDRC", date}, {"TSSE", encoder}};
    for (const auto& [id, text] : entries) {
        if (!text.empty()) appendId3TextFrame(frames, id, text);
    }
    if (frames.empty()) return {};
    std::vector<uint8_t> tag = {'I', 'D', '3', 0x04, 0x00, 0x00};
    // The tag size leaves out the 10-byte header itself.
    appendSynchsafe(tag, frames.size());
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

}  // namespace kestrelux
