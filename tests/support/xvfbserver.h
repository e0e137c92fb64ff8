#pragma once

#include "tests/support/peerprocess.h"

#include <string>

namespace qwtest {

// A private Xvfb for one fixture, on a display number that the server picks itself among the free
// ones; stopped when the object goes, even when the test failed.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // False (with error()) when Xvfb could not start or named no display in time.
    bool start();
    void stop();
    // ":N", for DISPLAY.
    const std::string& display() const { return m_display; }
    const std::string& error() const { return m_error; }

private:
    PeerProcess m_process;
    std::string m_display;
    std::string m_error;
};

}  // namespace qwtest
