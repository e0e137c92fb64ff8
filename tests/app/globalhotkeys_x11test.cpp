/*
 * Drives GlobalHotkeys against a private X server. xdotool runs as a separate process to press
 * keys, and a QSignalSpy records the activated signal. Presses arrive asynchronously, so SetUp
 * registers a barrier hotkey, and activations are read only once the barrier has arrived; that
 * makes both order and absence checkable. OtherClient opens a second X connection to hold grabs
 * the tested object does not own. One test builds xcb key events by hand and calls
 * nativeEventFilter directly, to control server times and modifier states exactly.
 */
#include "app/globalhotkeys.h"

#include "tests/support/peerprocess.h"
#include "tests/support/xserverenvironment.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using kestrelux::gui::GlobalHotkeys;
using namespace std::chrono_literals;

namespace {

// The whole executable runs on one private X server.
::testing::Environment* const x11Environment = qwtest::addXServerEnvironment("quillonwave");

// Counts every key press that reaches the application, before the hotkeys see it.
class PressCounter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The type string is checked before the message is read as an xcb event. Masking the top
        // bit of response_type also counts presses delivered through SendEvent.
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_KEY_PRESS) ++presses;
        // Returning false passes every event on to the other filters, the hotkeys' included, so
        // counting does not change what they see.
        return false;
    }
    int presses = 0;
};

// Another X client, for a grab that is not ours.
class OtherClient {
public:
    // A separate connection is a separate client to the server, so its grabs conflict with the
    // application's.
    OtherClient() : m_connection(xcb_connect(qwtest::XServerEnvironment::display().c_str(), nullptr)) {}
    ~OtherClient() { xcb_disconnect(m_connection); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    bool grab(xcb_keysym_t symbol, uint16_t modifiers)
    {
        // Grabbing on the first screen's root window catches the key wherever the focus is on that
        // screen.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        // Yields null, or an array whose first entry is XCB_NO_SYMBOL, when no key produces the
        // symbol; only the first keycode is grabbed.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
        bool ok = codes && codes[0] != XCB_NO_SYMBOL;
        if (ok) {
            // The checked request makes xcb_request_check wait for the server's reply, so a
            // combination held by another client shows up here as an error.
            xcb_generic_error_t* error = xcb_request_check(
                m_connection, xcb_grab_key_checked(m_connection, 1, root, modifiers, codes[0],
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            ok = error == nullptr;
            // xcb allocates the error reply and the keycode array with malloc, and the caller
            // frees both.
            std::free(error);
        }
        std::free(codes);
        xcb_key_symbols_free(symbols);
        return ok;
    }

private:
    xcb_connection_t* m_connection;
};

class GlobalHotkeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("Xvfb");
        QW_REQUIRE_PROGRAM("xdotool");
        // The hotkeys work on xcb events, so anything but Qt's xcb platform would make the tests
        // meaningless.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        m_hotkeys = std::make_unique<GlobalHotkeys>();
        // The spy watches the object and must go before it; UnregisteredCombinationsAreFreeAgain
        // resets m_spy first for that reason.
        m_spy = std::make_unique<QSignalSpy>(m_hotkeys.get(), &GlobalHotkeys::activated);
        // Every test ends its key presses with this one (not Ctrl+Alt+F12: the X server keeps Ctrl+Alt+Fn
        // for switching consoles): once it has arrived, so has everything before.
        QString error;
        ASSERT_TRUE(m_hotkeys->registerHotkey(kBarrierId, QKeySequence("Ctrl+Shift+F12"), error))
            << error.toStdString();
    }

    static void xdotool(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        // DISPLAY points xdotool at the private server. The 30 s limit bounds a hung call, and a
        // nonzero exit fails with xdotool's output.
        const auto [code, output] =
            qwtest::runCommand(argv, 30s, {"DISPLAY=" + qwtest::XServerEnvironment::display()});
        ASSERT_EQ(code, 0) << output;
    }

    // Presses the barrier and returns the ids activated until it arrived, barrier excluded.
    std::vector<int> activationsUntilBarrier()
    {
        xdotool({"key", "ctrl+shift+F12"});
        // The test has no running event loop, so the loop here pumps Qt's queue itself. It stops
        // once the latest activation is the barrier, so nothing pressed before it can still be
        // pending.
        const bool arrived = qwtest::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return !m_spy->isEmpty() && m_spy->last().at(0).toInt() == kBarrierId;
            },
            30s);
        EXPECT_TRUE(arrived) << "the barrier key never arrived";
        std::vector<int> ids;
        // Returns activations in arrival order without barriers, then empties the spy for the next
        // call: signals 1, 2, 99 give {1, 2}.
        for (const QList<QVariant>& signal : *m_spy)
            if (signal.at(0).toInt() != kBarrierId) ids.push_back(signal.at(0).toInt());
        m_spy->clear();
        return ids;
    }

    // Far above the small ids the tests register, so barrier activations can be told apart from
    // theirs.
    static constexpr int kBarrierId = 99;
    std::unique_ptr<GlobalHotkeys> m_hotkeys;
    std::unique_ptr<QSignalSpy> m_spy;
};

TEST_F(GlobalHotkeysTest, RefusesWhatCannotBeAGlobalHotkey)
{
    struct Case {
        const char* sequence;
        bool ok;
        QString error;
    };
    // On a real X server Ctrl+Shift+F5 succeeds, unlike in the test without X11; keys outside
    // letters, digits and F-keys, and sequences of two chords, are still refused.
    const Case cases[] = {
        {"", true, ""},
        {"Ctrl+Tab", false, "Ctrl+Tab cannot be used as a global hotkey. Use a letter, digit or F-key."},
        {"Ctrl+K, Ctrl+C", false, "Use a single key combination, not a sequence."},
        {"Shift+Backspace", false,
         "Shift+Backspace cannot be used as a global hotkey. Use a letter, digit or F-key."},
        {"Ctrl+Shift+F5", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        // Starting from "stale" shows that every call overwrites the message, with success leaving
        // it empty.
        QString error = QStringLiteral("stale");
        EXPECT_EQ(m_hotkeys->registerHotkey(1, QKeySequence(QString::fromLatin1(c.sequence)), error), c.ok);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(GlobalHotkeysTest, PressIsReportedOnceEvenWhenHeld)
{
    QString error;
    ASSERT_TRUE(m_hotkeys->registerHotkey(1, QKeySequence("Ctrl+Shift+F5"), error)) << error.toStdString();
    ASSERT_TRUE(m_hotkeys->registerHotkey(2, QKeySequence("Alt+R"), error)) << error.toStdString();

    xdotool({"key", "ctrl+shift+F5"});
    // Two separate xdotool runs fix the order of the presses, so the activations must come as {1,
    // 2}.
    xdotool({"key", "alt+r"});
    EXPECT_EQ(activationsUntilBarrier(), (std::vector<int>{1, 2}));

    // Held until the X server has repeated the key a few times.
    PressCounter counter;
    // The counter sees raw presses, repeats included, before the hotkeys do; five of them prove
    // the server repeated the held key.
    QCoreApplication::instance()->installNativeEventFilter(&counter);
    xdotool({"keydown", "ctrl+shift+F5"});
    const bool repeated = qwtest::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return counter.presses >= 5;
        },
        30s);
    xdotool({"keyup", "ctrl+shift+F5"});
    // Removed before the counter goes out of scope, because the application keeps a pointer to the
    // filter.
    QCoreApplication::instance()->removeNativeEventFilter(&counter);
    ASSERT_TRUE(repeated) << "the held key was not repeated: " << counter.presses;
    // Only one activation, although at least five presses of the held combination arrived.
    EXPECT_EQ(activationsUntilBarrier(), (std::vector<int>{1}));

    // Released, it counts again.
    xdotool({"key", "ctrl+shift+F5"});
    EXPECT_EQ(activationsUntilBarrier(), (std::vector<int>{1}));
}

// Each key of the table reaches its hotkey when the X server's key of that name is pressed.
TEST_F(GlobalHotkeysTest, EveryKeyOnOfferIsGrabbedAsItsXKey)
{
    struct Case {
        const char* sequence;
        const char* xKey;
    };
    // Each entry gets the next id. An xKey without '+' is pressed with ctrl+shift+ added, and
    // entries with their own modifiers are pressed as written, such as super+F2 for Meta+F2.
    const Case cases[] = {
        {"Ctrl+Shift+Space", "space"},
        {"Ctrl+Shift+0", "0"},
        {"Ctrl+Shift+9", "9"},
        {"Ctrl+Shift+A", "a"},
        {"Ctrl+Shift+Z", "z"},
        {"Ctrl+Shift+Ins", "Insert"},
        {"Ctrl+Shift+Del", "Delete"},
        {"Ctrl+Shift+Pause", "Pause"},
        {"Ctrl+Shift+Home", "Home"},
        {"Ctrl+Shift+End", "End"},
        {"Ctrl+Shift+Left", "Left"},
        {"Ctrl+Shift+Up", "Up"},
        {"Ctrl+Shift+Right", "Right"},
        {"Ctrl+Shift+Down", "Down"},
        {"Ctrl+Shift+PgUp", "Prior"},
        {"Ctrl+Shift+PgDown", "Next"},
        {"Ctrl+Shift+F1", "F1"},
        {"Ctrl+Shift+Media Play", "XF86AudioPlay"},
        {"Ctrl+Shift+Media Stop", "XF86AudioStop"},
        {"Meta+F2", "super+F2"},
        {"Alt+Shift+F3", "alt+shift+F3"},
    };
    std::vector<int> expected;
    int id = 1;
    for (const Case& c : cases) {
        QString error;
        ASSERT_TRUE(m_hotkeys->registerHotkey(id, QKeySequence(QString::fromLatin1(c.sequence)), error))
            << c.sequence << ": " << error.toStdString();
        const std::string key = c.xKey;
        xdotool({"key", key.find('+') == std::string::npos ? "ctrl+shift+" + key : key});
        expected.push_back(id++);
    }
    // Expects ids 1 to 21 in order, one per table row, each from its own press.
    EXPECT_EQ(activationsUntilBarrier(), expected);
}

// Both forms of the X server's auto-repeat: presses without releases (detectable auto-repeat) and
// release-press pairs that carry the same server time.
TEST_F(GlobalHotkeysTest, AutoRepeatInEitherFormIsNotANewPress)
{
    QString error;
    ASSERT_TRUE(m_hotkeys->registerHotkey(1, QKeySequence("Ctrl+F5"), error)) << error.toStdString();
    // A separate connection serves only to turn the F5 keysym into this server's keycode, so the
    // hand-made events carry what a real press would.
    xcb_connection_t* connection = xcb_connect(qwtest::XServerEnvironment::display().c_str(), nullptr);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0xffc2 /* F5 */);
    ASSERT_TRUE(codes && codes[0] != XCB_NO_SYMBOL);
    const xcb_keycode_t f5 = codes[0];
    std::free(codes);
    xcb_key_symbols_free(symbols);
    xcb_disconnect(connection);

    struct Step {
        uint8_t type;
        uint32_t time;
        uint16_t state;
        bool consumed;
        int activations;  // after this step
    };
    const uint16_t ctrl = XCB_MOD_MASK_CONTROL;
    // Only the first press after a release counts. A press with no release before it is a repeat,
    // and so is a press that shares its time with the preceding release. Presses of the
    // combination are consumed even as repeats, releases never are, and extra lock modifiers in
    // the state still match Ctrl+F5.
    const Step steps[] = {
        {XCB_KEY_PRESS, 100, ctrl, true, 1},
        {XCB_KEY_PRESS, 130, ctrl, true, 1},  // repeat without a release
        {XCB_KEY_RELEASE, 160, ctrl, false, 1},
        {XCB_KEY_PRESS, 200, ctrl, true, 2},  // a new press
        {XCB_KEY_RELEASE, 230, ctrl, false, 2},
        {XCB_KEY_PRESS, 230, ctrl, true, 2},  // repeat as a pair with the same time
        {XCB_KEY_RELEASE, 260, ctrl, false, 2},
        {XCB_KEY_PRESS, 300, 0, false, 2},  // without Ctrl it is another combination
        {XCB_KEY_RELEASE, 310, 0, false, 2},
        {XCB_KEY_PRESS, 400, ctrl | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2, true, 3},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        // Zero-initialised, so only the type, keycode, time and state set per step differ between
        // events.
        xcb_key_press_event_t event{};
        event.response_type = step.type;
        event.detail = f5;
        event.time = step.time;
        event.state = step.state;
        qintptr result = 0;
        // Bypasses the X server, so times and states are exactly those in the table; the return
        // value says whether the filter consumed the event.
        EXPECT_EQ(m_hotkeys->nativeEventFilter("xcb_generic_event_t", &event, &result), step.consumed);
        EXPECT_EQ(m_spy->size(), step.activations);
    }
}

TEST_F(GlobalHotkeysTest, LockKeysDoNotHideTheHotkey)
{
    QString error;
    ASSERT_TRUE(m_hotkeys->registerHotkey(1, QKeySequence("Ctrl+7"), error)) << error.toStdString();
    // Each pass toggles the locks on, presses Ctrl+7, and toggles them off again, so the next pass
    // starts with no lock active; the empty set is the plain case.
    const std::vector<std::vector<std::string>> locks = {
        {}, {"Caps_Lock"}, {"Num_Lock"}, {"Caps_Lock", "Num_Lock"}};
    for (const auto& lock : locks) {
        SCOPED_TRACE(lock.size());
        for (const std::string& key : lock)
            xdotool({"key", key});
        xdotool({"key", "ctrl+7"});
        for (const std::string& key : lock)
            xdotool({"key", key});  // off again
        EXPECT_EQ(activationsUntilBarrier(), (std::vector<int>{1}));
    }
}

TEST_F(GlobalHotkeysTest, CombinationHeldElsewhereIsAlreadyUsed)
{
    OtherClient other;
    // Holds Ctrl+Alt+G through another client, with Mod1 standing for Alt as the expected message
    // implies.
    ASSERT_TRUE(other.grab(0x67 /* g */, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    QString error;
    EXPECT_FALSE(m_hotkeys->registerHotkey(1, QKeySequence("Ctrl+Alt+G"), error));
    EXPECT_EQ(error, "Ctrl+Alt+G is already used by another program.");

    // Ours too: one combination serves one id, and an id holds one combination.
    ASSERT_TRUE(m_hotkeys->registerHotkey(2, QKeySequence("Ctrl+Alt+H"), error)) << error.toStdString();
    // A second id for a combination already in use, and a second combination for an id already in
    // use, are both refused with the same text as a foreign grab.
    EXPECT_FALSE(m_hotkeys->registerHotkey(3, QKeySequence("Ctrl+Alt+H"), error));
    EXPECT_EQ(error, "Ctrl+Alt+H is already used by another program.");
    EXPECT_FALSE(m_hotkeys->registerHotkey(2, QKeySequence("Ctrl+Alt+J"), error));
    EXPECT_EQ(error, "Ctrl+Alt+J is already used by another program.");

    // The failures left the working one alone.
    xdotool({"key", "ctrl+alt+h"});
    EXPECT_EQ(activationsUntilBarrier(), (std::vector<int>{2}));
}

TEST_F(GlobalHotkeysTest, UnregisteredCombinationsAreFreeAgain)
{
    QString error;
    ASSERT_TRUE(m_hotkeys->registerHotkey(1, QKeySequence("Ctrl+Shift+K"), error)) << error.toStdString();
    // unregisterAll drops the barrier too, so it has to be registered again before
    // activationsUntilBarrier.
    m_hotkeys->unregisterAll();
    ASSERT_TRUE(m_hotkeys->registerHotkey(kBarrierId, QKeySequence("Ctrl+Shift+F12"), error));
    xdotool({"key", "ctrl+shift+k"});
    EXPECT_TRUE(activationsUntilBarrier().empty());

    // Another client may take it now, and our destructor gives back what it held.
    OtherClient other;
    // The other client can take Ctrl+Shift+K only if unregisterAll released the grab on the
    // server.
    EXPECT_TRUE(other.grab(0x6b /* k */, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
    ASSERT_TRUE(m_hotkeys->registerHotkey(2, QKeySequence("Ctrl+Shift+L"), error));
    m_spy.reset();
    m_hotkeys.reset();
    // Succeeds only if destroying GlobalHotkeys released the grab held for id 2.
    EXPECT_TRUE(other.grab(0x6c /* l */, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
}

}  // namespace
