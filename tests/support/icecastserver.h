#pragma once

#include "tests/support/peerprocess.h"
#include "tests/support/portreservation.h"
#include "tests/support/tempdir.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qwtest {

// A private icecast2 on 127.0.0.1 with a generated configuration: a plain listen socket, optionally a
// TLS one, and a listen socket with a Shoutcast-compatible source mount (whose source port is that
// port + 1). Everything it writes stays in its own temporary folder; the destructor stops it by pid.
class IcecastServer {
public:
    struct Options {
        std::string sourcePassword = "source-secret";
        std::string adminPassword = "admin-secret";
        // PEM file holding the server certificate and its key; empty = no TLS listen socket
        std::string tlsPemPath;
        // mount that Shoutcast 1 sources feed through the compatible port
        std::string shoutcastMount = "/shoutcast";
        // also listen on [::1] at the plain port
        bool ipv6Loopback = false;
        // How long icecast2 keeps a source that sends nothing. Longer than any test runs, so that a
        // test that holds a mount with a quiet source holds it however slowly the machine goes.
        int sourceTimeoutSeconds = 3600;
    };

    IcecastServer();
    ~IcecastServer();
    IcecastServer(const IcecastServer&) = delete;
    IcecastServer& operator=(const IcecastServer&) = delete;

    // Starts icecast2 and waits until it listens on all its ports and answers HTTP with its
    // statistics set up. On failure error says why (with its log).
    bool start(const Options& options, std::string& error);
    void stop();
    // Starts it again after stop() on the same ports with the same configuration (and waits as
    // start() does).
    bool restart(std::string& error);

    uint16_t port() const { return m_port; }
    uint16_t tlsPort() const { return m_tlsPort; }  // 0 without TLS
    // The listen port of the Shoutcast mount; its source port is shoutcastPort() + 1.
    uint16_t shoutcastPort() const { return m_shoutcastPort; }
    const Options& options() const { return m_options; }

    // GET on the plain port through curl; empty on failure.
    std::string fetch(const std::string& pathAndQuery) const;
    // The "title" of a mount in status-json.xsl, empty when the mount has none (or is not live).
    std::string mountTitle(const std::string& mount) const;
    bool mountIsLive(const std::string& mount) const;
    // The listeners of a mount in status-json.xsl; -1 when the mount is not live.
    int mountListeners(const std::string& mount) const;
    std::string errorLog() const;

private:
    enum class Launch { Up, PortTaken, Crashed, Failed };
    // Three distinct free ports (the Shoutcast pair counts as two), held for this server's life.
    bool pickPorts(std::string& error);
    // One start with the written configuration, waiting until it is ready for clients.
    Launch launch(std::string& error);
    std::string configText() const;

    Options m_options;
    std::unique_ptr<TempDir> m_dir;
    PeerProcess m_process;
    std::vector<PortReservation> m_reserved;  // the ports below, while this object lives
    uint16_t m_port = 0;
    uint16_t m_tlsPort = 0;
    uint16_t m_shoutcastPort = 0;
};

}  // namespace qwtest
