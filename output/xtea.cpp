/*
 * Provides XTEA encipherment and the hex login cipher built on it. xteaHex reads the key and each
 * 8-byte slice of the text as big-endian words, enciphers each block with xteaEncipher and joins
 * the results as hex.
 */
#include "output/xtea.h"

#include <cstdio>

namespace kestrelux {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr int kCycles = 32;
constexpr size_t kKeyBytes = 16;
constexpr size_t kBlockBytes = 8;

// Four bytes from position at, zero beyond the end of the text.
uint32_t bigEndianWord(const std::string& bytes, size_t at)
{
    // Example: text "abc" read at 0 gives bytes 61 62 63 00, so the word is 0x61626300.
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i) {
        const size_t index = at + i;
        const uint8_t byte = index < bytes.size() ? static_cast<uint8_t>(bytes[index]) : 0;
        word = (word << 8) | byte;
    }
    return word;
}

}  // namespace

void xteaEncipher(uint32_t block[2], const uint32_t key[4])
{
    uint32_t v0 = block[0];
    uint32_t v1 = block[1];
    uint32_t sum = 0;
    // Each cycle picks a key word from the low two bits of sum, then from bits 11 and 12 after sum
    // has grown.
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += kDelta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
    block[0] = v0;
    block[1] = v1;
}

std::string xteaHex(const std::string& text, const std::string& key)
{
    // Key bytes past the 16th are ignored, and a shorter key is padded with zeros by
    // bigEndianWord.
    const std::string keyBytes = key.substr(0, kKeyBytes);
    const uint32_t words[4] = {bigEndianWord(keyBytes, 0), bigEndianWord(keyBytes, 4),
                               bigEndianWord(keyBytes, 8), bigEndianWord(keyBytes, 12)};
    std::string hex;
    // A 9-byte text makes two blocks, the second padded with 7 zero bytes, so the result has 32
    // hex digits.
    for (size_t at = 0; at < text.size(); at += kBlockBytes) {
        uint32_t block[2] = {bigEndianWord(text, at), bigEndianWord(text, at + 4)};
        xteaEncipher(block, words);
        // Sixteen digits plus the terminating NUL.
        char digits[17];
        std::snprintf(digits, sizeof digits, "%08x%08x", block[0], block[1]);
        hex += digits;
    }
    return hex;
}

}  // namespace kestrelux
