/*
 * Starts stunnel4 as a TLS front for a local plain port, trying a fresh port when the chosen one
 * is taken, and joins its two log files for a test to show.
 */
#include "tests/support/stunnelproxy.h"

#include "tests/support/ports.h"

#include <chrono>

namespace qwtest {

bool StunnelProxy::start(const TestCa::Certificate& certificate, uint16_t targetPort)
{
    // An empty certificate path means the test authority failed, so no process is started.
    if (certificate.certFile.empty()) return false;
    // Each attempt picks a new port and rewrites the configuration, because another process may
    // bind the chosen port before stunnel does.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freeLoopbackPort();
        const std::string conf = m_dir.file("stunnel.conf");
        writeFile(conf, "foreground = yes\n"
                        "pid =\n"
                        "output = " +
                            m_dir.file("stunnel.log") +
                            "\n"
                            "debug = 5\n"
                            "[rtmps]\n"
                            "accept = 127.0.0.1:" +
                            std::to_string(m_port) +
                            "\n"
                            "connect = 127.0.0.1:" +
                            std::to_string(targetPort) +
                            "\n"
                            "cert = " +
                            certificate.certFile +
                            "\n"
                            "key = " +
                            certificate.keyFile + "\n");
        // A failed launch ends the attempts at once; only a port that never starts listening is
        // tried again.
        if (!m_process.start({"stunnel4", conf}, {}, m_dir.file("stdout.log"))) return false;
        // a probe connection could reach another test's server that took the port in between
        if (waitUntilListening(m_process, m_port, std::chrono::seconds(30))) return true;
        m_process.stop();
    }
    return false;
}

std::string StunnelProxy::log() const
{
    return readFile(m_dir.file("stunnel.log")) + readFile(m_dir.file("stdout.log"));
}

}  // namespace qwtest
