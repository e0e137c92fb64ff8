// Server addresses as a user types or a settings file holds them, and what is made of them.
#include "output/rtmpcommands.h"
#include "output/serveraddress.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kestrelux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ServerAddress address;
    Message error;
    if (parseServerAddress(text, address, error)) {
        (void)address.urlHost();
        (void)address.hostHeader();
        (void)rtmpApplicationName(address.path);
        (void)rtmpTcUrl(address);
    } else {
        (void)error.render();
    }
    (void)ensureSecureScheme(text, true);
    (void)ensureSecureScheme(text, false);
    return 0;
}
