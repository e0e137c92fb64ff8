#pragma once

#include <string>

namespace kestrelux {

// Recording to disk (config.json key "recording").
struct RecordingSettings {
    bool enabled = false;
    std::string directory;
    std::string pattern = "%Y-%m-%d %H-%M-%S - %station%.%ext%";
    std::string format = "mp3";  // "mp3", "opus", "vorbis" or "flac"
    int bitrateKbps = 192;
    int splitMinutes = 0;  // 0 = no split by time
    bool splitOnTitleChange = false;
    bool splitOnWholeHour = false;
    bool splitNearHourOnTitle = false;
    int splitHourBeforeMin = 2;  // 0..30
    int splitHourAfterMin = 5;   // 0..30
    std::string splitHourTitle;  // empty = any new title splits inside the window
    bool agcEnabled = true;      // false: the sound exactly as it comes in
    bool saveTracklist = true;

    // The split mode the settings dialog shows: 0 none, 1 every splitMinutes, 2 on each title change,
    // 3 on the whole hour, 4 on a title change near the whole hour. The highest set flag wins.
    int splitMode() const;
    // Sets the three flags from a mode; 0 also clears splitMinutes, 1 leaves the minutes to the caller.
    void setSplitMode(int mode);

    bool operator==(const RecordingSettings&) const = default;
};

}  // namespace kestrelux
