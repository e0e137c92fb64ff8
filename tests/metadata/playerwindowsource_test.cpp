/*
 * Tests reading the current song from a media player's window title. The first tests cover the
 * player profile table: its order, exact-name lookup, each player's title cleaning and
 * process-name matching. The PlayerWindows fixture starts a private Xvfb display, and optionally
 * openbox, and points DISPLAY at it so makeWindowTitleSource connects there. It launches copies of
 * sleep renamed like player programs and creates windows tagged with their process IDs. Then it
 * polls the source until it reports the expected text. A last test checks that with no display the
 * source reports nothing.
 */
#include "metadata/playerwindowsource.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/xvfbserver.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace kestrelux;
using namespace kestrelux::metadata;
using namespace std::chrono_literals;

namespace {

// Looks up a profile by name and records a test failure naming it when the table has no such row.
const PlayerProfile& row(const std::string& name)
{
    const PlayerProfile* profile = findPlayerProfile(name);
    EXPECT_NE(profile, nullptr) << name;
    return *profile;
}

TEST(PlayerProfiles, TheTableInItsOrderAndLookUpByExactName)
{
    std::vector<std::string> names;
    for (const PlayerProfile& p : playerProfiles())
        names.push_back(p.name);
    // The expected vector is wrapped in parentheses so the commas inside its braces are not taken
    // as macro argument separators.
    EXPECT_EQ(names, (std::vector<std::string>{"Spotify", "foobar2000", "Winamp", "VLC", "MusicBee", "AIMP"}));
    EXPECT_EQ(findPlayerProfile("vlc"), nullptr) << "names are compared exactly";
    EXPECT_EQ(findPlayerProfile("Unknown"), nullptr);
}

// The player's own suffix or bracket tag is removed, and a title made only of the player's name,
// such as "Spotify Premium" or "Winamp 5.9", gives an empty song, meaning idle. Only Winamp drops
// a leading track number, and only when digits open the title. Runs of blanks collapse to one and
// the ends are trimmed. A bare "[foobar2000]" is kept whole.
TEST(PlayerProfiles, WindowTitlesAreCleanedAsEachPlayerWritesThem)
{
    struct Case {
        const char* player;
        const char* windowTitle;
        const char* song;
    };
    const Case cases[] = {
        {"Spotify", "Spotify Premium", ""},
        {"Spotify", "Spotify", ""},
        {"Spotify", "Daft Punk - One More Time", "Daft Punk - One More Time"},
        {"VLC", "holiday-mix.mp3 - VLC media player", "holiday-mix.mp3"},
        {"VLC", "VLC media player", ""},
        {"Winamp", "12. Moby - Porcelain - Winamp", "Moby - Porcelain"},
        {"Winamp", "Winamp 5.9", ""},
        {"Winamp", "A12. Song - Winamp", "A12. Song"},
        {"VLC", "12. Song - VLC media player", "12. Song"},
        {"foobar2000", "Air - La Femme d'Argent  [foobar2000]", "Air - La Femme d'Argent"},
        {"foobar2000", "[foobar2000]", "[foobar2000]"},
        {"MusicBee", "  Artist\t-  Title - MusicBee ", "Artist - Title"},
        {"AIMP", "AIMP", ""},
    };
    for (const Case& c : cases) {
        // Attaches the player and window title to any failure raised in this iteration.
        SCOPED_TRACE(std::string(c.player) + ": " + c.windowTitle);
        EXPECT_EQ(cleanWindowTitle(row(c.player), c.windowTitle), c.song);
    }
}

// Windows players match by their .exe name without regard to case, including when a Wine preloader
// comes first in the process's names. Native players match plain names. Winamp lists no native
// name, so "winamp" alone does not match.
TEST(PlayerProfiles, ProcessNamesMatchIgnoringCaseUnderWineAndNatively)
{
    EXPECT_TRUE(isPlayerProcess(row("Winamp"), {"WINAMP.EXE"}));
    EXPECT_TRUE(isPlayerProcess(row("foobar2000"), {"wine64-preloader", "foobar2000.exe"}));
    EXPECT_TRUE(isPlayerProcess(row("VLC"), {"vlc"}));
    EXPECT_TRUE(isPlayerProcess(row("Spotify"), {"spotify"}));
    EXPECT_FALSE(isPlayerProcess(row("VLC"), {"mpv"}));
    EXPECT_FALSE(isPlayerProcess(row("Winamp"), {"winamp"})) << "there is no native Winamp";
}

// A private display with small windows made here, owned by stand-in player processes.
class PlayerWindows : public ::testing::Test {
protected:
    // DISPLAY is set because the source under test takes no display argument and connects through
    // the environment. The fixture's own xcb connection creates and inspects windows on the first
    // screen's root.
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("Xvfb");
        ASSERT_TRUE(m_xvfb.start()) << m_xvfb.error();
        ::setenv("DISPLAY", m_xvfb.display().c_str(), 1);
        m_xcb = xcb_connect(m_xvfb.display().c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(m_xcb), 0);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
    }
    void TearDown() override
    {
        if (m_xcb) xcb_disconnect(m_xcb);
        if (m_windowManager.running()) m_windowManager.stop();
        ::unsetenv("DISPLAY");
    }

    // Starts openbox with session management disabled and keeps its log for the failure message.
    void startWindowManager()
    {
        QW_REQUIRE_PROGRAM("openbox");
        ASSERT_TRUE(m_windowManager.start({"openbox", "--sm-disable"}, {"DISPLAY=" + m_xvfb.display()},
                                          m_dir.file("openbox.log")));
        // Ready once it manages a window: it announces itself on the root window a little earlier.
        const xcb_window_t probe = makeWindow("probe", 0);
        ASSERT_TRUE(qwtest::waitUntil([&] { return propertyWords(m_root, "_NET_CLIENT_LIST") > 0; }, 30s))
            << qwtest::readFile(m_dir.file("openbox.log"));
        // The probe is destroyed, and the wait below runs until the client list is empty again, so
        // the test's own windows are the only ones the window manager lists.
        xcb_destroy_window(m_xcb, probe);
        xcb_flush(m_xcb);
        ASSERT_TRUE(qwtest::waitUntil([&] { return propertyWords(m_root, "_NET_CLIENT_LIST") == 0; }, 30s));
    }

    // A process that a player's program name: a copy of sleep under that name.
    pid_t startPlayer(const std::string& programName)
    {
        const std::string path = m_dir.file(programName);
        std::filesystem::copy_file(qwtest::findProgram("sleep"), path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        m_players.push_back(std::make_unique<qwtest::PeerProcess>());
        EXPECT_TRUE(m_players.back()->start({path, "600"}));
        return m_players.back()->pid();
    }

    // Interns the atom, creating it if needed, and returns XCB_ATOM_NONE when there is no reply.
    // The reply is freed with std::free because xcb hands back malloc'd memory.
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(m_xcb, xcb_intern_atom(m_xcb, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return result;
    }

    // Reads at most 64 32-bit units of the property and returns the value length from the reply,
    // or 0 when there is no reply; callers only test whether it is zero.
    int propertyWords(xcb_window_t window, const char* name)
    {
        auto* reply = xcb_get_property_reply(
            m_xcb, xcb_get_property(m_xcb, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        const int words = reply ? xcb_get_property_value_length(reply) : 0;
        std::free(reply);
        return words;
    }

    // The title goes in _NET_WM_NAME as UTF-8, or with netName false in the old WM_NAME as STRING.
    // _NET_WM_PID is set only for a positive pid, so pid 0 gives an unowned window, as the probe
    // uses. transientFor marks the window as a dialog of another. Mapping and flushing send
    // everything to the server, but the window may still appear to others later.
    xcb_window_t makeWindow(const std::string& title, pid_t pid, xcb_window_t transientFor = 0, bool netName = true)
    {
        const xcb_window_t window = xcb_generate_id(m_xcb);
        xcb_create_window(m_xcb, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 100, 60, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (netName)
            xcb_change_property(m_xcb, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                                title.size(), title.data());
        else
            xcb_change_property(m_xcb, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                title.size(), title.data());
        if (pid > 0) {
            const auto value = static_cast<uint32_t>(pid);
            xcb_change_property(m_xcb, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                                &value);
        }
        if (transientFor != 0)
            xcb_change_property(m_xcb, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                                1, &transientFor);
        xcb_map_window(m_xcb, window);
        xcb_flush(m_xcb);
        return window;
    }

    // Replaces only _NET_WM_NAME, which is the property makeWindow writes by default.
    void setTitle(xcb_window_t window, const std::string& title)
    {
        xcb_change_property(m_xcb, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            title.size(), title.data());
        xcb_flush(m_xcb);
    }

    // Asks the window manager to iconify the window with a WM_CHANGE_STATE message sent to the
    // root. Without a window manager nothing acts on it.
    void minimise(xcb_window_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_CHANGE_STATE");
        event.data.data32[0] = 3;  // IconicState
        xcb_send_event(m_xcb, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_xcb);
    }

    // Polls until the source gives the expected text (windows appear asynchronously).
    bool pollsTo(ITitleSource& source, const std::optional<std::string>& expected, std::string& last)
    {
        return qwtest::waitUntil(
            [&] {
                const auto text = source.poll();
                last = text ? "\"" + *text + "\"" : "nothing";
                return text == expected;
            },
            20s);
    }

    qwtest::TempDir m_dir;
    qwtest::XvfbServer m_xvfb;
    qwtest::PeerProcess m_windowManager;
    // One entry per startPlayer call, each kept alive by the fixture for its whole lifetime.
    std::vector<std::unique_ptr<qwtest::PeerProcess>> m_players;
    xcb_connection_t* m_xcb = nullptr;
    xcb_window_t m_root = 0;
};

// With no window manager, the source searches the root's mapped children. Windows with the same
// title shape are skipped when they belong to another process, to this test process, or are
// transient dialogs of the player, so only the player's main window counts. An idle title yields
// an empty string, which differs from std::nullopt meaning no player window at all.
TEST_F(PlayerWindows, WithoutAWindowManagerTheRootsMappedChildrenAreSearched)
{
    const pid_t vlc = startPlayer("vlc");
    const pid_t other = startPlayer("mpv");
    const auto source = makeWindowTitleSource(row("VLC"));
    std::string last;
    EXPECT_TRUE(pollsTo(*source, std::nullopt, last)) << last << ": no player window yet";
    makeWindow("Not - This One - VLC media player", other);  // another program, the same title shape
    makeWindow("My Own - Window - VLC media player", ::getpid());  // this program's window
    const xcb_window_t main = makeWindow("Artist - Song - VLC media player", vlc);
    makeWindow("Preferences - VLC media player", vlc, main);  // a dialog of the player
    EXPECT_TRUE(pollsTo(*source, std::string("Artist - Song"), last)) << last;
    setTitle(main, "VLC media player");
    EXPECT_TRUE(pollsTo(*source, std::string(""), last)) << last << ": idle";
}

// Under openbox the topmost titled window of the player wins, and a newly mapped window goes on
// top. Minimising both windows keeps their order, so the upper one still wins.
TEST_F(PlayerWindows, UnderAWindowManagerTheTopmostTitledWindowWinsAndMinimisedOnesCount)
{
    startWindowManager();
    const pid_t foobar = startPlayer("foobar2000.exe");  // as a program under Wine is named
    const auto source = makeWindowTitleSource(row("foobar2000"));
    const xcb_window_t lower = makeWindow("Lower - Window [foobar2000]", foobar);
    std::string last;
    ASSERT_TRUE(pollsTo(*source, std::string("Lower - Window"), last)) << last;
    const xcb_window_t upper = makeWindow("Upper - Window [foobar2000]", foobar);
    EXPECT_TRUE(pollsTo(*source, std::string("Upper - Window"), last)) << last << ": the newest is on top";
    minimise(upper);
    minimise(lower);
    // lower was minimised last, so its WM_STATE appearing shows the window manager has acted
    // before the final poll.
    ASSERT_TRUE(qwtest::waitUntil([&] { return propertyWords(lower, "WM_STATE") > 0; }, 20s));
    EXPECT_TRUE(pollsTo(*source, std::string("Upper - Window"), last)) << last << ": minimised windows still count";
}

// Winamp writes a Latin-1 title in the old WM_NAME property. The source must convert it to UTF-8
// and strip the track number and the suffix.
TEST_F(PlayerWindows, AnOldStyleLatin1TitleIsReadAsUtf8)
{
    const pid_t winamp = startPlayer("winamp.exe");
    const auto source = makeWindowTitleSource(row("Winamp"));
    makeWindow("3. Bj\xf6rk - J\xf3ga - Winamp", winamp, 0, false);
    std::string last;
    EXPECT_TRUE(pollsTo(*source, std::string("Bj\xc3\xb6rk - J\xc3\xb3ga"), last)) << last;
}

// Runs without the fixture. DISPLAY is removed so the source cannot connect, and polling twice
// shows repeated polls still return nothing. The previous value is restored afterwards, unless it
// was unset or empty.
TEST(PlayerWindowsWithoutDisplay, NoDisplayGivesNoTitle)
{
    const char* saved = std::getenv("DISPLAY");
    const std::string display = saved ? saved : "";
    ::unsetenv("DISPLAY");
    const auto source = makeWindowTitleSource(row("VLC"));
    EXPECT_EQ(source->poll(), std::nullopt);
    EXPECT_EQ(source->poll(), std::nullopt);
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
