#pragma once

#include <cstdint>

namespace qwtest {

// Keeps a port on 127.0.0.1 for a peer that is started, stopped and started again on it: the port
// stays bound (with SO_REUSEADDR, never listening) for as long as this object lives, so neither the
// kernel, for an outgoing connection, nor another test can take it while the peer is down. A peer
// that binds with SO_REUSEADDR itself (icecast2) still binds and listens on it.
class PortReservation {
public:
    // Any free port.
    PortReservation();
    // That port, when it is free; port() is 0 otherwise.
    explicit PortReservation(uint16_t port);
    ~PortReservation();
    PortReservation(PortReservation&& other) noexcept;
    PortReservation& operator=(PortReservation&& other) noexcept;
    PortReservation(const PortReservation&) = delete;
    PortReservation& operator=(const PortReservation&) = delete;

    uint16_t port() const { return m_port; }  // 0 when nothing could be bound

private:
    void release();

    int m_fd = -1;
    uint16_t m_port = 0;
};

}  // namespace qwtest
