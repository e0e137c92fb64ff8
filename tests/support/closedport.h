#pragma once

#include <cstdint>

namespace qwtest {

// A port on 127.0.0.1 that refuses connections for as long as this object lives: it holds the port
// bound without listening, so no other test can take it (a port only found free could be).
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    uint16_t port() const { return m_port; }  // 0 when no port could be bound

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

}  // namespace qwtest
