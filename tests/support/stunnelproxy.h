#pragma once

#include "tests/support/peerprocess.h"
#include "tests/support/testca.h"

#include <cstdint>
#include <string>

namespace qwtest {

// stunnel4 on 127.0.0.1 and a free port: takes TLS with a test certificate and passes the plain
// bytes on to 127.0.0.1:targetPort. Stopped by its process id on destruction.
class StunnelProxy {
public:
    StunnelProxy() = default;
    StunnelProxy(const StunnelProxy&) = delete;
    StunnelProxy& operator=(const StunnelProxy&) = delete;

    bool start(const TestCa::Certificate& certificate, uint16_t targetPort);
    uint16_t port() const { return m_port; }
    std::string log() const;
    void stop() { m_process.stop(); }

private:
    TempDir m_dir;
    PeerProcess m_process;
    uint16_t m_port = 0;
};

}  // namespace qwtest
