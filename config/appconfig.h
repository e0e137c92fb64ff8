#pragma once

#include "config/audiosettings.h"
#include "config/hotkeysettings.h"
#include "config/listenerfilesettings.h"
#include "config/processingsettings.h"
#include "config/recordingsettings.h"
#include "config/scheduleblock.h"
#include "config/serverprofile.h"
#include "config/stationdetails.h"
#include "config/titlesourcesettings.h"
#include "config/tuneinsettings.h"
#include "config/videosettings.h"

#include <string>
#include <vector>

namespace kestrelux {

// The whole configuration, as config.json holds it. A plain value: copies share nothing. Touches no
// file, thread or network, and holds no secret.
struct AppConfig {
    int version = 1;
    AudioSettings audio;
    std::vector<ServerProfile> servers;  // in the order the user sees them
    std::string activeServerId;
    RecordingSettings recording;
    TitleSourceSettings metadata;
    ProcessingSettings processing;  // the program-wide default
    std::vector<ScheduleBlock> schedule;
    HotkeySettings hotkeys;
    TuneInSettings tunein;
    StationDetails station;
    VideoSettings video;  // the default picture of RTMP servers
    bool minimizeToTray = true;
    bool checkForUpdates = true;
    bool retryWorkflow = true;   // false: the growing back-off up to once a minute
    std::string windowGeometry;  // Base64; empty = none saved
    std::string splitterState;   // Base64; empty = none saved
    bool debugLog = false;
    std::string twitchClientId;  // its secret is in the credential store
    bool historyEnabled = true;
    int historyKeepDays = 90;
    ListenerFileSettings listenerFile;
    std::string language = "auto";
    std::string formatLocale = "auto";

    // For a file without a default video: the first RTMP server's picture becomes the default, and
    // every RTMP server whose own picture shows the same uses it.
    void adoptVideoFromRtmpServers();

    bool operator==(const AppConfig&) const = default;
};

}  // namespace kestrelux
