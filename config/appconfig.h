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

#include <functional>
#include <string>
#include <vector>

namespace kestrelux {

class ICredentialStore;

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

    // Moves each server's stream key from its older credential target to the current one. Only a
    // current target known to be empty takes it (a store that fails to answer is no proof of that);
    // the older entry goes once the key reads back whole. Failures are not reported. GUI thread.
    void migrateStreamKeys();
    void migrateStreamKeys(ICredentialStore& store);
    // For a file without a default video: the first RTMP server's picture becomes the default, and
    // every RTMP server whose own picture shows the same uses it.
    void adoptVideoFromRtmpServers();

    // The server list. Pointers stay valid until the list changes.
    ServerProfile* findServer(const std::string& id);
    const ServerProfile* findServer(const std::string& id) const;
    // The server named by activeServerId, else the first one; null for an empty list.
    ServerProfile* activeServer();
    const ServerProfile* activeServer() const;
    // Appends the profile under a new id of 12 lower-case hexadecimal digits that no other server has;
    // the first server added becomes the active one.
    ServerProfile* addServer(ServerProfile&& profile);
    // The same with the random source given: each call yields one digit from its low four bits.
    ServerProfile* addServer(ServerProfile&& profile, const std::function<unsigned()>& drawRandom);
    // A copy named with " (copy)" appended and an id of its own; null for an unknown id.
    ServerProfile* duplicateServer(const std::string& id);
    // False for an unknown id. Removing the active server makes the first remaining one active.
    bool removeServer(const std::string& id);

    bool operator==(const AppConfig&) const = default;
};

}  // namespace kestrelux
