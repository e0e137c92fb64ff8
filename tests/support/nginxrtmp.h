#pragma once

#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <cstdint>
#include <string>

namespace qwtest {

// nginx with the RTMP module on 127.0.0.1 and a free port: its own prefix, configuration and logs
// in a temporary folder, one application "live" that records every stream into recordingDir().
// Stopped by its process id on destruction.
class NginxRtmp {
public:
    NginxRtmp() = default;
    NginxRtmp(const NginxRtmp&) = delete;
    NginxRtmp& operator=(const NginxRtmp&) = delete;

    static bool available();  // nginx and the RTMP module are installed

    // Starts and waits until the port accepts connections; false (see log()) when it does not.
    bool start();
    uint16_t port() const { return m_port; }
    std::string recordingDir() const { return m_dir.file("recordings"); }
    // The recording of a stream key.
    std::string recording(const std::string& streamKey) const
    {
        return recordingDir() + "/" + streamKey + ".flv";
    }
    std::string log() const;
    // Graceful stop: nginx ends once every client has gone, so the recordings are complete.
    bool stopGracefully();
    void stop() { m_process.stop(); }

private:
    TempDir m_dir;
    PeerProcess m_process;
    uint16_t m_port = 0;
};

}  // namespace qwtest

// Skips the test on a developer's machine without nginx or its RTMP module, fails it where peers
// are required.
#define QW_REQUIRE_NGINX_RTMP()                                                                              \
    do {                                                                                                     \
        QW_REQUIRE_PROGRAM("nginx");                                                                         \
        if (!::qwtest::NginxRtmp::available()) {                                                             \
            if (::qwtest::peersRequired()) FAIL() << "the nginx RTMP module is not installed";               \
            GTEST_SKIP() << "the nginx RTMP module is not installed";                                        \
        }                                                                                                    \
    } while (0)
