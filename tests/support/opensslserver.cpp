/*
 * Starts openssl s_server on a loopback port with the given certificate and gives back its log.
 * start picks a free port, runs the server with its output in the temporary folder's log, and
 * tries a fresh port when the process does not listen on it in time.
 */
#include "tests/support/opensslserver.h"

#include "tests/support/ports.h"

#include <chrono>

namespace qwtest {

namespace {

constexpr int kStartAttempts = 5;
constexpr auto kStartDeadline = std::chrono::seconds(30);

}  // namespace

bool OpensslServer::start(const TestCa::Certificate& certificate, const std::vector<std::string>& extraArgs)
{
    // With no certificate file nothing is started and start returns false at once.
    if (certificate.certFile.empty()) return false;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        m_port = freeLoopbackPort();
        std::vector<std::string> argv = {
            "openssl", "s_server",           "-accept", "127.0.0.1:" + std::to_string(m_port),
            "-cert",   certificate.certFile, "-key",    certificate.keyFile,
            "-quiet"};
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        if (!m_process.start(argv, {}, m_dir.file("s_server.log"))) return false;
        // s_server ends when it cannot bind: another test's socket took the port in between.
        if (waitUntilListening(m_process, m_port, kStartDeadline)) return true;
        m_process.stop();
    }
    return false;
}

std::string OpensslServer::log() const
{
    return readFile(m_dir.file("s_server.log"));
}

}  // namespace qwtest
