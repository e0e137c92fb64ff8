/*
 * Turns Qt key combinations into passive X key grabs on the root window, and maps incoming native
 * xcb key events back to hotkey ids. forApplication takes the connection and the first screen's
 * root from Qt's X11 interface. keySymbolFor converts a Qt key to an X symbol, and grab then
 * resolves that symbol to key codes, grabs each code under every lock variant and records the
 * result in m_grabs by id. classify matches key events against m_grabs and uses m_down and
 * m_releaseTimes to tell a first press from auto-repeat. ungrab and the destructor undo the same
 * code and variant set through ungrabCodes.
 */
#include "app/xcbkeygrabs.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>

namespace kestrelux::gui {

namespace {

// X key symbols (X11/keysymdef.h and XF86keysym.h).
constexpr uint32_t kSymSpace = 0x0020;
constexpr uint32_t kSymDigit0 = 0x0030;
constexpr uint32_t kSymLowerA = 0x0061;
constexpr uint32_t kSymPause = 0xff13;
constexpr uint32_t kSymHome = 0xff50;
constexpr uint32_t kSymLeft = 0xff51;
constexpr uint32_t kSymUp = 0xff52;
constexpr uint32_t kSymRight = 0xff53;
constexpr uint32_t kSymDown = 0xff54;
constexpr uint32_t kSymPrior = 0xff55;
constexpr uint32_t kSymNext = 0xff56;
constexpr uint32_t kSymEnd = 0xff57;
constexpr uint32_t kSymInsert = 0xff63;
constexpr uint32_t kSymF1 = 0xffbe;
constexpr uint32_t kSymDelete = 0xffff;
constexpr uint32_t kSymNumLock = 0xff7f;
constexpr uint32_t kSymAudioPlay = 0x1008ff14;
constexpr uint32_t kSymAudioStop = 0x1008ff15;

// Only these four bits are compared when an event's state is checked against a grab, so CapsLock,
// NumLock and mouse-button bits in the state are dropped. They are exactly the bits xModifiers can
// set.
constexpr uint16_t kCombinationMask =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// xcb replies and the key-code list from xcb_key_symbols_get_keycode are allocated with malloc, so
// they are released with free.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};

// Alt maps to Mod1 and Meta to Mod4. For example, Ctrl+Alt gives XCB_MOD_MASK_CONTROL |
// XCB_MOD_MASK_1.
uint16_t xModifiers(Qt::KeyboardModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier) mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier) mask |= XCB_MOD_MASK_4;
    return mask;
}

// The lock states under which a combination must still work: none, CapsLock, NumLock and both.
std::vector<uint16_t> lockVariants(uint16_t numLockMask)
{
    // With NumLock on Mod2 (numLockMask 0x10) the result is {0, LOCK, 0x10, LOCK|0x10}, four grabs
    // per key code. Without a NumLock modifier only two are made.
    std::vector<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (numLockMask != 0) {
        variants.push_back(numLockMask);
        variants.push_back(static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numLockMask));
    }
    return variants;
}

}  // namespace

std::optional<uint32_t> XcbKeyGrabs::keySymbolFor(int qtKey)
{
    if (qtKey == Qt::Key_Space) return kSymSpace;
    // Digits and letters are consecutive on both sides. Qt::Key_C, which is Key_A + 2, gives
    // kSymLowerA + 2, the lowercase symbol; Shift travels in the modifier mask instead.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return kSymDigit0 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return kSymLowerA + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return kSymF1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Insert:
        return kSymInsert;
    case Qt::Key_Delete:
        return kSymDelete;
    case Qt::Key_Pause:
        return kSymPause;
    case Qt::Key_Home:
        return kSymHome;
    case Qt::Key_End:
        return kSymEnd;
    case Qt::Key_Left:
        return kSymLeft;
    case Qt::Key_Up:
        return kSymUp;
    case Qt::Key_Right:
        return kSymRight;
    case Qt::Key_Down:
        return kSymDown;
    case Qt::Key_PageUp:
        return kSymPrior;
    case Qt::Key_PageDown:
        return kSymNext;
    case Qt::Key_MediaPlay:
        return kSymAudioPlay;
    case Qt::Key_MediaStop:
        return kSymAudioStop;
    default:
        return std::nullopt;
    }
}

std::unique_ptr<XcbKeyGrabs> XcbKeyGrabs::forApplication()
{
    // Null without a QGuiApplication or on a non-X11 platform, where the native interface is
    // absent.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection)) return nullptr;
    // Grabs are placed on the first screen's root window only.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return nullptr;
    return std::unique_ptr<XcbKeyGrabs>(new XcbKeyGrabs(connection, screen->root));
}

XcbKeyGrabs::XcbKeyGrabs(xcb_connection_t* connection, uint32_t root) : m_connection(connection), m_root(root)
{}

XcbKeyGrabs::~XcbKeyGrabs()
{
    // ungrab erases the entry it releases, so this loop ends once every id has been released.
    while (!m_grabs.empty())
        ungrab(m_grabs.begin()->first);
}

std::vector<uint8_t> XcbKeyGrabs::keyCodesFor(uint32_t keySymbol)
{
    std::vector<uint8_t> codes;
    // The key symbol table is allocated again on each call, so each lookup reads the current
    // keyboard mapping.
    const std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols(xcb_key_symbols_alloc(m_connection));
    if (!symbols) return codes;
    const XcbReply<xcb_keycode_t> found(xcb_key_symbols_get_keycode(symbols.get(), keySymbol));
    // The list ends at XCB_NO_SYMBOL. A null result from the lookup leaves codes empty.
    for (const xcb_keycode_t* code = found.get(); code && *code != XCB_NO_SYMBOL; ++code)
        codes.push_back(*code);
    return codes;
}

uint16_t XcbKeyGrabs::numLockMask()
{
    const std::vector<uint8_t> numLockCodes = keyCodesFor(kSymNumLock);
    const XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!mapping || numLockCodes.empty()) return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The modifier mapping holds 8 rows (Shift, Lock, Control, Mod1 to Mod5) of
    // keycodes_per_modifier codes each. The row index is the mask bit: a NumLock code in row 4
    // (Mod2) returns 1 << 4.
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            for (const uint8_t numLock : numLockCodes)
                if (codes[modifier * perModifier + i] == numLock)
                    return static_cast<uint16_t>(1u << modifier);
    return 0;
}

XcbKeyGrabs::GrabResult XcbKeyGrabs::grab(int id, uint32_t keySymbol, Qt::KeyboardModifiers modifiers)
{
    const std::vector<uint8_t> codes = keyCodesFor(keySymbol);
    if (codes.empty()) return GrabResult::NoKeyOnKeyboard;
    const uint16_t mask = xModifiers(modifiers);
    // The X server lets a client grab a combination it already holds; a hotkey of ours is not shared.
    for (const auto& [otherId, other] : m_grabs)
        for (const uint8_t code : codes)
            if (other.modifiers == mask &&
                std::find(other.keyCodes.begin(), other.keyCodes.end(), code) != other.keyCodes.end())
                return GrabResult::Taken;
    // A second grab under an id that already holds one is refused rather than replacing it.
    if (m_grabs.count(id)) return GrabResult::Taken;

    // NumLock's modifier is looked up on each grab, so it follows the current mapping.
    const std::vector<uint16_t> variants = lockVariants(numLockMask());
    std::vector<xcb_void_cookie_t> cookies;
    for (const uint8_t code : codes)
        for (const uint16_t variant : variants)
            cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root, mask | variant, code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = false;
    // Every cookie is checked, even after an error, so that each reply is consumed. A single
    // failure marks the whole combination as taken.
    for (const xcb_void_cookie_t cookie : cookies) {
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
        taken = taken || error != nullptr;  // BadAccess: another client holds it
    }
    if (taken) {
        // Every code and variant is released, including the ones that did succeed, so nothing
        // stays grabbed after a refusal.
        ungrabCodes(codes, mask);
        return GrabResult::Taken;
    }
    m_grabs[id] = Grab{codes, mask};
    return GrabResult::Grabbed;
}

void XcbKeyGrabs::ungrabCodes(const std::vector<uint8_t>& keyCodes, uint16_t modifiers)
{
    const std::vector<uint16_t> variants = lockVariants(numLockMask());
    for (const uint8_t code : keyCodes)
        for (const uint16_t variant : variants)
            xcb_ungrab_key(m_connection, code, m_root, modifiers | variant);
    // The ungrab requests are unchecked, so the flush sends them at once instead of waiting for
    // the next request.
    xcb_flush(m_connection);
}

void XcbKeyGrabs::ungrab(int id)
{
    const auto it = m_grabs.find(id);
    if (it == m_grabs.end()) return;
    ungrabCodes(it->second.keyCodes, it->second.modifiers);
    // The held-down state is cleared so that a later grab of the same code starts with a first
    // press.
    for (const uint8_t code : it->second.keyCodes)
        m_down.erase(code);
    m_grabs.erase(it);
}

XcbKeyGrabs::KeyEvent XcbKeyGrabs::classify(const void* xcbEvent, int& id)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // Masking with 0x7f drops the flag that marks events sent by another client, so those events
    // are classified as well.
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return KeyEvent::Other;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    const uint16_t modifiers = key->state & kCombinationMask;
    for (const auto& [grabId, grab] : m_grabs) {
        if (std::find(grab.keyCodes.begin(), grab.keyCodes.end(), key->detail) == grab.keyCodes.end())
            continue;
        // A release is reported for any grab that contains the code, whatever the modifiers, and
        // id is left untouched.
        if (type == XCB_KEY_RELEASE) {
            m_down[key->detail] = false;
            m_releaseTimes[key->detail] = key->time;
            return KeyEvent::Release;
        }
        // On a modifier mismatch the search moves on, because another grab may use the same key
        // with different modifiers.
        if (grab.modifiers != modifiers) continue;
        id = grabId;
        // Auto-repeat comes either as more presses without a release (detectable auto-repeat) or as a
        // release and a press with the same server time.
        const auto released = m_releaseTimes.find(key->detail);
        // Example: a release at server time 5000 followed by a press at 5000 counts as repeat,
        // while a press at 5040 is a first press.
        const bool repeated =
            m_down[key->detail] || (released != m_releaseTimes.end() && released->second == key->time);
        m_down[key->detail] = true;
        return repeated ? KeyEvent::RepeatedPress : KeyEvent::FirstPress;
    }
    return KeyEvent::Other;
}

}  // namespace kestrelux::gui
