#include "tests/support/xvfbserver.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace qwtest {

namespace {

// As long as the window tests' other steps may take: on a loaded machine the server can be slow to start,
// and that is not the program's fault.
constexpr auto kStartBound = std::chrono::seconds(120);

}  // namespace

bool XvfbServer::start()
{
    stop();
    m_error.clear();
    // Xvfb writes the display number it took into the inherited write end (-displayfd).
    int ends[2];
    if (::pipe(ends) != 0) {
        m_error = "pipe failed";
        return false;
    }
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    const bool started = m_process.start({"Xvfb", "-displayfd", std::to_string(ends[1]), "-nolisten", "tcp",
                                          "-screen", "0", "1280x800x24", "-noreset"});
    ::close(ends[1]);
    std::string number;
    const auto end = std::chrono::steady_clock::now() + kStartBound;
    while (started && std::chrono::steady_clock::now() < end) {
        pollfd readable{ends[0], POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0) continue;
        char c = 0;
        if (::read(ends[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(ends[0]);
    if (!started || number.empty()) {
        m_error = "Xvfb named no display (" + m_process.state() + ")";
        m_process.stop();
        return false;
    }
    m_display = ":" + number;
    return true;
}

void XvfbServer::stop()
{
    m_process.stop();
    m_display.clear();
}

}  // namespace qwtest
