#pragma once

#include <cstdint>
#include <string>

namespace kestrelux {

// Enciphers one 64-bit block (two words, in place) with XTEA: 32 cycles, delta 0x9E3779B9.
void xteaEncipher(uint32_t block[2], const uint32_t key[4]);

// The Shoutcast 2 login cipher: the first 16 bytes of key (zero-padded) as four big-endian words; the
// text zero-padded to whole 8-byte blocks, each read as two big-endian words, enciphered and written
// as 16 lower-case hex digits. An empty text gives "".
std::string xteaHex(const std::string& text, const std::string& key);

}  // namespace kestrelux
