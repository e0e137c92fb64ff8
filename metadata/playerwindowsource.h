#pragma once

#include "metadata/ititlesource.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrelux::metadata {

// One media player whose main window shows the current song in its title.
struct PlayerProfile {
    std::string name;     // shown to the user and stored in the configuration
    std::string exeName;  // the player's program file name, compared ignoring case
    std::vector<std::string> titleSuffixes;
    std::vector<std::string> idleTitles;  // nothing plays: the title equals one, or starts with one and a space
    bool stripTrackNumber = false;        // "12. " before the song
    // The program's process names where the player also runs natively on this system (no Wine).
    std::vector<std::string> nativeNames;
};

// The known players, in the order the settings list them.
const std::vector<PlayerProfile>& playerProfiles();
// The row named exactly name, or null.
const PlayerProfile* findPlayerProfile(const std::string& name);
// A title source that reads the window title of the row's player on every poll.
std::unique_ptr<ITitleSource> makeWindowTitleSource(const PlayerProfile& player);
// The song in a window title of the player: its suffix and track number stripped; "" while idle.
std::string cleanWindowTitle(const PlayerProfile& player, const std::string& windowTitle);
// Whether a process with one of these names is the player (ignoring case).
bool isPlayerProcess(const PlayerProfile& player, const std::vector<std::string>& processNames);

}  // namespace kestrelux::metadata
