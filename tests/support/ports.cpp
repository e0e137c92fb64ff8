/*
 * Finds free loopback ports and waits for peers to serve on them. freeLoopbackPort lets the kernel
 * choose a port and closes it at once, so another socket may take it before the peer binds.
 * waitUntilListening closes that gap: it accepts only a listening socket that belongs to the
 * peer's own process, matched by socket inode through /proc.
 */
#include "tests/support/ports.h"

#include "tests/support/peerprocess.h"

#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <string>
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

// Inodes of the listening TCP sockets on port, from one of /proc/net/tcp and /proc/net/tcp6.
void listeningInodes(const std::string& table, uint16_t port, std::set<std::string>& inodes)
{
    constexpr const char* kListenState = "0A";
    char portSuffix[8];
    // The tables write the local port as four uppercase hex digits after a colon: port 8080
    // becomes ":1F90".
    std::snprintf(portSuffix, sizeof portSuffix, ":%04X", port);
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeouts, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeouts >>
            inode;
        // The suffix match takes any local address, in IPv4 and IPv6 tables alike.
        if (state == kListenState && local.ends_with(portSuffix)) inodes.insert(inode);
    }
}

}  // namespace

uint16_t freeLoopbackPort()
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

bool waitForPort(uint16_t port, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const sockaddr_in address = loopback(port);
        // A successful connect only shows that something listens on the port, not which process.
        const bool open = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (open) return true;
        // polling a peer that is starting up; the deadline, not this pause, decides the outcome
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool listensOn(pid_t pid, uint16_t port)
{
    std::set<std::string> inodes;
    listeningInodes("/proc/net/tcp", port, inodes);
    listeningInodes("/proc/net/tcp6", port, inodes);
    if (inodes.empty()) return false;
    // the process's descriptors come and go while we look: errors mean "not this one"
    std::error_code ec;
    std::filesystem::directory_iterator fd("/proc/" + std::to_string(pid) + "/fd", ec);
    for (; !ec && fd != std::filesystem::directory_iterator(); fd.increment(ec)) {
        std::error_code linkError;
        const std::string target = std::filesystem::read_symlink(fd->path(), linkError).string();
        // A socket descriptor links to "socket:[inode]"; substr(8, size - 9) drops the
        // eight-character prefix and the closing bracket, so "socket:[4711]" gives "4711".
        if (!linkError && target.starts_with("socket:[") && target.ends_with("]") &&
            inodes.contains(target.substr(8, target.size() - 9)))
            return true;
    }
    return false;
}

bool waitUntilListening(PeerProcess& process, uint16_t port, std::chrono::milliseconds deadline)
{
    const auto ready = [&] { return process.running() && listensOn(process.pid(), port); };
    // The wait ends early when the process dies, as s_server does when it cannot bind; ready()
    // then runs once more, so the result matches the final state.
    waitUntil([&] { return !process.running() || ready(); }, deadline);
    return ready();
}

}  // namespace qwtest
