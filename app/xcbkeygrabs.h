#pragma once

#include <Qt>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace kestrelux::gui {

// Passive key grabs on the X root window through the application's own xcb connection: each
// combination is grabbed with and without CapsLock and NumLock, so that those locks never hide a
// hotkey. GUI thread only.
class XcbKeyGrabs {
public:
    enum class GrabResult { Grabbed, NoKeyOnKeyboard, Taken };
    enum class KeyEvent { Other, FirstPress, RepeatedPress, Release };

    // The keys that can become hotkeys, as X key symbols; nothing for any other Qt key.
    static std::optional<uint32_t> keySymbolFor(int qtKey);

    // Null when the application does not run on X11 (offscreen, Wayland).
    static std::unique_ptr<XcbKeyGrabs> forApplication();
    ~XcbKeyGrabs();
    XcbKeyGrabs(const XcbKeyGrabs&) = delete;
    XcbKeyGrabs& operator=(const XcbKeyGrabs&) = delete;

    // Grabs every key code of the symbol with the modifiers under the id. Taken when another client
    // (or another id of ours) holds any variant; nothing stays grabbed then.
    GrabResult grab(int id, uint32_t keySymbol, Qt::KeyboardModifiers modifiers);
    void ungrab(int id);

    // Looks at one native xcb event: a press of a grabbed combination gives its id, once per press
    // however long the key is held (the X server's auto-repeat is not a new press).
    KeyEvent classify(const void* xcbEvent, int& id);

private:
    struct Grab {
        std::vector<uint8_t> keyCodes;
        uint16_t modifiers = 0;  // X modifier mask without the lock variants
    };
    XcbKeyGrabs(xcb_connection_t* connection, uint32_t root);
    uint16_t numLockMask();
    std::vector<uint8_t> keyCodesFor(uint32_t keySymbol);
    void ungrabCodes(const std::vector<uint8_t>& keyCodes, uint16_t modifiers);

    xcb_connection_t* m_connection;
    uint32_t m_root;
    std::map<int, Grab> m_grabs;
    std::map<uint8_t, bool> m_down;              // key code held down since its press
    std::map<uint8_t, uint32_t> m_releaseTimes;  // server time of each key code's last release
};

}  // namespace kestrelux::gui
