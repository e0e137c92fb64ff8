#pragma once

#include "tests/support/peerprocess.h"
#include "tests/support/testca.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qwtest {

// "openssl s_server" on 127.0.0.1 and a free port with a test certificate, stopped by its process
// id on destruction. In "-rev" mode it answers each line it receives with the line reversed.
class OpensslServer {
public:
    OpensslServer() = default;
    OpensslServer(const OpensslServer&) = delete;
    OpensslServer& operator=(const OpensslServer&) = delete;

    // Starts and waits until the port accepts connections; false (see log()) when it does not.
    // extraArgs go on the command line, e.g. {"-tls1_2"}.
    bool start(const TestCa::Certificate& certificate, const std::vector<std::string>& extraArgs = {"-rev"});
    uint16_t port() const { return m_port; }
    std::string log() const;
    void stop() { m_process.stop(); }

private:
    TempDir m_dir;
    PeerProcess m_process;
    uint16_t m_port = 0;
};

}  // namespace qwtest
