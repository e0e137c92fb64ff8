#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrelux::metadata {

// The top-level windows of the X display ($DISPLAY) as a player-title search needs them: front to
// back, only those a user could see or restore, with their owner process and their title asked one
// by one. Connects on first use and again after the server went away. One thread at a time.
class X11WindowList {
public:
    X11WindowList();
    ~X11WindowList();
    X11WindowList(const X11WindowList&) = delete;
    X11WindowList& operator=(const X11WindowList&) = delete;

    // False when no X server can be reached (for example under Wayland without XWayland).
    bool available();
    // The window manager's clients in stacking order, topmost first (minimised ones included), or,
    // without a window manager, the root's mapped children; windows that are transient for another
    // are left out.
    std::vector<uint32_t> topLevelWindows();
    // The process id the window names in _NET_WM_PID; 0 when it names none.
    uint32_t windowProcess(uint32_t window);
    // _NET_WM_NAME in UTF-8, else WM_NAME; empty when the window has no title.
    std::string windowTitle(uint32_t window);

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};

// The program file name of a process: the last part of /proc/PID/exe, and the kernel's command name
// (/proc/PID/comm), which is what a program run under Wine is known by. Empty names are left out.
std::vector<std::string> processNames(uint32_t processId);

}  // namespace kestrelux::metadata
