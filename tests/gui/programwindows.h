#pragma once

#include "tests/support/peerprocess.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qwtest {

struct WindowBox {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};

// The real program's visible top-level windows and its tray icon, as xdotool finds them by class on the
// display of this process; each xdotool call may take stepBound.
inline std::vector<WindowBox> programWindows(std::chrono::milliseconds stepBound)
{
    std::vector<WindowBox> boxes;
    const auto [code, ids] =
        runCommand({"xdotool", "search", "--onlyvisible", "--class", "quillonwave"}, stepBound);
    if (code != 0) return boxes;
    std::istringstream list(ids);
    for (std::string id; std::getline(list, id);) {
        const auto [ok, shell] = runCommand({"xdotool", "getwindowgeometry", "--shell", id}, stepBound);
        if (ok != 0) continue;
        std::map<std::string, int> values;
        std::istringstream lines(shell);
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos)
                values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        }
        boxes.push_back({id, values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]});
    }
    return boxes;
}

}  // namespace qwtest
