/*
 * Lists the X display's top-level windows for a search by title or process. available connects
 * over XCB and interns the needed atoms once, and it reconnects after the connection reports an
 * error. Each query method calls it first, so it gives empty or 0 instead of using a dead
 * connection. Property reads go through Connection::property, capped at kMaxPropertyWords, and
 * each reply is freed by Reply. processNames reads /proc and needs no X.
 */
#include "metadata/x11windowlist.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

namespace kestrelux::metadata {

namespace {

constexpr uint32_t kMaxPropertyWords = 65536;  // 256 KiB: far above any title or window list

// XCB replies must be released with free. Reply ties that to the pointer's lifetime, so every
// early return frees the reply.
struct ReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, ReplyFree>;

// Each Latin-1 byte is its own code point. Bytes below 0x80 stay as they are, and the others
// become two UTF-8 bytes; 0xE9 becomes 0xC3 0xA9.
std::string latin1ToUtf8(const char* text, size_t size)
{
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

struct X11WindowList::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t clientListStacking = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;

    ~Connection()
    {
        if (xcb) xcb_disconnect(xcb);
    }

    // Makes one synchronous round trip per name. With only_if_exists 0 the server creates a
    // missing atom, and a failed request gives XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) const
    {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(xcb, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(xcb, cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    Reply<xcb_get_property_reply_t> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        if (name == XCB_ATOM_NONE) return nullptr;
        const xcb_get_property_cookie_t cookie = xcb_get_property(xcb, 0, window, name, type, 0, kMaxPropertyWords);
        return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(xcb, cookie, nullptr));
    }

    std::vector<uint32_t> windowListProperty(xcb_atom_t name) const
    {
        const auto reply = property(root, name, XCB_ATOM_WINDOW);
        // Only a 32-bit list counts as a window list. A missing property or another format gives
        // an empty list, which makes topLevelWindows try its next source.
        if (!reply || reply->format != 32) return {};
        const auto* ids = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes, so 12 bytes hold 3 window ids.
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        return std::vector<uint32_t>(ids, ids + std::max(count, 0));
    }
};

X11WindowList::X11WindowList() = default;
X11WindowList::~X11WindowList() = default;

bool X11WindowList::available()
{
    if (m_connection && xcb_connection_has_error(m_connection->xcb) == 0) return true;
    m_connection.reset();
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    auto connection = std::make_unique<Connection>();
    int screenNumber = 0;
    connection->xcb = xcb_connect(display, &screenNumber);
    // xcb_connect returns a connection object even on failure, so the error state is checked;
    // returning here disconnects it through ~Connection.
    if (xcb_connection_has_error(connection->xcb) != 0) return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->xcb));
    // screenNumber comes from the display string, so ":0.1" selects the second screen. A number
    // past the last screen leaves rem at 0.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) return false;
    connection->root = screens.data->root;
    connection->clientListStacking = connection->atom("_NET_CLIENT_LIST_STACKING");
    connection->clientList = connection->atom("_NET_CLIENT_LIST");
    connection->netWmName = connection->atom("_NET_WM_NAME");
    connection->netWmPid = connection->atom("_NET_WM_PID");
    connection->utf8String = connection->atom("UTF8_STRING");
    m_connection = std::move(connection);
    return true;
}

std::vector<uint32_t> X11WindowList::topLevelWindows()
{
    if (!available()) return {};
    const Connection& c = *m_connection;
    // Both lists run bottom to top; the search wants the topmost first.
    std::vector<uint32_t> windows = c.windowListProperty(c.clientListStacking);
    // Falls back from the stacking list to the plain client list, and then to the root's children
    // when neither list is published.
    if (windows.empty()) windows = c.windowListProperty(c.clientList);
    if (windows.empty()) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c.xcb, xcb_query_tree(c.xcb, c.root), nullptr));
        if (!tree) return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                c.xcb, xcb_get_window_attributes(c.xcb, children[i]), nullptr));
            // Without a window manager an unmapped window is simply not shown.
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect)
                windows.push_back(children[i]);
        }
    }
    // The reversal runs after collecting, so every source comes out topmost first.
    std::reverse(windows.begin(), windows.end());
    // Drops each window whose WM_TRANSIENT_FOR names a window; a stored 0 does not count. This
    // costs one request per window.
    std::erase_if(windows, [&](uint32_t window) {
        const auto owner = c.property(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
        return owner && owner->format == 32 && xcb_get_property_value_length(owner.get()) >= 4 &&
               *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) != 0;
    });
    return windows;
}

uint32_t X11WindowList::windowProcess(uint32_t window)
{
    if (!available()) return 0;
    const auto reply = m_connection->property(window, m_connection->netWmPid, XCB_ATOM_CARDINAL);
    // The property must hold at least one 32-bit value; otherwise 0 is returned, which
    // processNames also treats as no process.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

std::string X11WindowList::windowTitle(uint32_t window)
{
    if (!available()) return {};
    const Connection& c = *m_connection;
    // The UTF-8 title is used only when it is not empty; an empty one falls through to WM_NAME.
    if (const auto utf8 = c.property(window, c.netWmName, c.utf8String); utf8 && utf8->format == 8) {
        const int length = xcb_get_property_value_length(utf8.get());
        if (length > 0) return std::string(static_cast<const char*>(xcb_get_property_value(utf8.get())), length);
    }
    const auto legacy = c.property(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    if (!legacy || legacy->format != 8) return {};
    const auto* text = static_cast<const char*>(xcb_get_property_value(legacy.get()));
    const auto length = static_cast<size_t>(std::max(xcb_get_property_value_length(legacy.get()), 0));
    // WM_NAME of type STRING is Latin-1; UTF8_STRING (set by some toolkits) is taken as it is.
    if (legacy->type == XCB_ATOM_STRING) return latin1ToUtf8(text, length);
    return std::string(text, length);
}

std::vector<std::string> processNames(uint32_t processId)
{
    std::vector<std::string> names;
    if (processId == 0) return names;
    const std::string dir = "/proc/" + std::to_string(processId);
    char target[4096];
    // readlink adds no terminating zero, so the returned length sizes the string and one byte is
    // kept spare. A failed call leaves only the comm name.
    const ssize_t length = ::readlink((dir + "/exe").c_str(), target, sizeof target - 1);
    if (length > 0) {
        std::string path(target, static_cast<size_t>(length));
        // a program replaced on disk while it runs
        if (const std::string deleted = " (deleted)"; path.ends_with(deleted)) path.resize(path.size() - deleted.size());
        const size_t slash = path.find_last_of('/');
        names.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
    }
    std::string comm;
    // A missing file leaves comm empty, and getline stops before the trailing newline the kernel
    // writes.
    std::getline(std::ifstream(dir + "/comm"), comm);
    if (!comm.empty()) names.push_back(comm);
    return names;
}

}  // namespace kestrelux::metadata
