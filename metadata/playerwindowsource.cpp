/*
 * Reads the track title from a music player's window under X11. WindowTitleSource lists top-level
 * windows and tests each owning process against a PlayerProfile by its executable or native names.
 * It returns the first non-empty title of a matching window, cleaned by the profile's suffix,
 * track-number and idle-title rules in cleanWindowTitle. The profiles are a fixed static table
 * looked up by name.
 */
#include "metadata/playerwindowsource.h"

#include "engine/debuglog.h"
#include "metadata/titletext.h"
#include "metadata/x11windowlist.h"

#include <map>
#include <strings.h>
#include <unistd.h>

namespace kestrelux::metadata {

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Polled for a title only; window titles carry no separate tags, so currentTags is always empty.
class WindowTitleSource final : public ITitleSource {
public:
    explicit WindowTitleSource(PlayerProfile player) : m_player(std::move(player)) {}

    std::optional<std::string> poll() override
    {
        // The missing-display note is logged once until a display is seen again, which resets the
        // flag.
        if (!m_windows.available()) {
            if (!m_unavailableLogged)
                DebugLog::write("TITLE", "no X display: player window titles cannot be read");
            m_unavailableLogged = true;
            return std::nullopt;
        }
        m_unavailableLogged = false;
        // Each process is looked at once per poll, however many windows it has.
        std::map<uint32_t, bool> processMatches;
        // The program's own windows, and windows with no known process (0), are skipped.
        const auto self = static_cast<uint32_t>(::getpid());
        for (const uint32_t window : m_windows.topLevelWindows()) {
            const uint32_t process = m_windows.windowProcess(window);
            if (process == 0 || process == self) continue;
            auto match = processMatches.find(process);
            if (match == processMatches.end())
                match = processMatches.emplace(process, isPlayerProcess(m_player, processNames(process))).first;
            if (!match->second) continue;
            const std::string title = m_windows.windowTitle(window);
            // The first titled window of a matching process ends the poll; the cleaned title may
            // be empty when the player shows an idle title.
            if (!title.empty()) return cleanWindowTitle(m_player, title);
        }
        return std::nullopt;
    }

    StreamMetadata currentTags() const override { return {}; }

private:
    PlayerProfile m_player;
    X11WindowList m_windows;
    bool m_unavailableLogged = false;
};

}  // namespace

// Built once on first call and kept for the whole run, so the pointers from findPlayerProfile stay
// valid.
const std::vector<PlayerProfile>& playerProfiles()
{
    static const std::vector<PlayerProfile> profiles = {
        {"Spotify", "Spotify.exe", {}, {"Spotify"}, false, {"spotify"}},
        {"foobar2000", "foobar2000.exe", {"[foobar2000]"}, {"foobar2000"}, false, {}},
        {"Winamp", "winamp.exe", {" - Winamp"}, {"Winamp"}, true, {}},
        {"VLC", "vlc.exe", {" - VLC media player"}, {"VLC media player"}, false, {"vlc"}},
        {"MusicBee", "MusicBee.exe", {" - MusicBee"}, {"MusicBee"}, false, {}},
        {"AIMP", "AIMP.exe", {}, {"AIMP"}, false, {}},
    };
    return profiles;
}

const PlayerProfile* findPlayerProfile(const std::string& name)
{
    for (const PlayerProfile& profile : playerProfiles())
        if (profile.name == name) return &profile;
    return nullptr;
}

std::unique_ptr<ITitleSource> makeWindowTitleSource(const PlayerProfile& player)
{
    return std::make_unique<WindowTitleSource>(player);
}

bool isPlayerProcess(const PlayerProfile& player, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (!player.exeName.empty() && equalsIgnoringCase(name, player.exeName)) return true;
        for (const std::string& native : player.nativeNames)
            if (equalsIgnoringCase(name, native)) return true;
    }
    return false;
}

// Removes at most one matching suffix, optionally a leading track number, and then blanks idle
// titles. Example with suffix " - X" and track stripping: "12. Artist - Song - X" becomes "12.
// Artist - Song"; the first ". " is at 2, which is also the first non-digit, so the result is
// "Artist - Song".
std::string cleanWindowTitle(const PlayerProfile& player, const std::string& windowTitle)
{
    std::string t = cleanTitle(windowTitle);
    for (const std::string& suffix : player.titleSuffixes) {
        // The suffix must be shorter than the title, so a title that is only the suffix is kept as
        // it is.
        if (suffix.size() < t.size() && t.ends_with(suffix)) {
            t = cleanTitle(t.substr(0, t.size() - suffix.size()));
            break;
        }
    }
    if (player.stripTrackNumber && t.size() > 1) {
        const size_t dot = t.find(". ");
        if (dot != std::string::npos && dot >= 1 &&
            t.find_first_not_of("0123456789") == dot)
            t = cleanTitle(t.substr(dot + 2));
    }
    for (const std::string& idle : player.idleTitles) {
        // An idle title matches exactly or as a prefix followed by a blank, e.g. "Player v5" for
        // idle "Player", giving an empty title.
        if (t == idle || (t.size() > idle.size() && t.starts_with(idle) && t[idle.size()] == ' ')) return "";
    }
    return t;
}

}  // namespace kestrelux::metadata
