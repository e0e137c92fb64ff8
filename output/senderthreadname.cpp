#include "output/senderthreadname.h"

#include <algorithm>
#include <cstddef>

namespace kestrelux {

namespace {

constexpr const char* kPrefix = "qw-";
constexpr size_t kMaxThreadNameBytes = 15;  // pthread_setname_np refuses longer names

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string senderThreadName(const std::string& serverName)
{
    if (serverName.empty()) return "qw-sender";
    std::string name = kPrefix;
    const size_t room = kMaxThreadNameBytes - name.size();
    size_t end = std::min(serverName.size(), room);
    while (end > 0 && end < serverName.size() && isContinuationByte(serverName[end]))
        --end;
    for (size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(serverName[i]);
        name += c < 0x20 || c == 0x7F ? '_' : static_cast<char>(c);
    }
    return name;
}

}  // namespace kestrelux
