/*
 * Reserves a loopback port by binding a TCP socket that never listens and holding it open. Port 0
 * lets the kernel pick one, read back through getsockname. A move hands the descriptor over and
 * leaves the source empty, so only one object closes it.
 */
#include "tests/support/portreservation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace qwtest {

PortReservation::PortReservation() : PortReservation(0) {}

PortReservation::PortReservation(uint16_t port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return;
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        m_port = ntohs(address.sin_port);
        return;
    }
    // Any failed step closes the socket and leaves port() at 0.
    release();
}

PortReservation::~PortReservation()
{
    release();
}

PortReservation::PortReservation(PortReservation&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_port(std::exchange(other.m_port, 0))
{}

PortReservation& PortReservation::operator=(PortReservation&& other) noexcept
{
    if (this != &other) {
        // The descriptor this object held is closed before it takes over the other's.
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_port = std::exchange(other.m_port, 0);
    }
    return *this;
}

void PortReservation::release()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_port = 0;
}

}  // namespace qwtest
