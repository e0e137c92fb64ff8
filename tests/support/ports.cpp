#include "tests/support/ports.h"

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace qwtest {

namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool bindsNow(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const sockaddr_in address = loopback(port);
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

uint16_t kernelPick()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

}  // namespace

uint16_t freeLoopbackPort()
{
    // Below the range the kernel hands out by itself (to outgoing connections and to sockets bound
    // to port 0), so that a peer started on this port a moment later, or again after a restart on
    // the same port, does not find it taken by one of those.
    int kernelLow = 32768;
    int kernelHigh = 60999;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    range >> kernelLow >> kernelHigh;
    constexpr int kLowest = 10000;
    if (range && kernelLow - kLowest >= 1000) {
        std::random_device seed;
        std::mt19937 pick(seed());
        std::uniform_int_distribution<int> ports(kLowest, kernelLow - 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto port = static_cast<uint16_t>(ports(pick));
            if (bindsNow(port)) return port;
        }
    }
    return kernelPick();
}

bool waitForPort(uint16_t port, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const sockaddr_in address = loopback(port);
        const bool open = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (open) return true;
        // polling a peer that is starting up; the deadline, not this pause, decides the outcome
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace qwtest
