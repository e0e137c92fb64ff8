#pragma once

#include "config/processingsettings.h"
#include "config/servertype.h"
#include "config/videosettings.h"

#include <cstdint>
#include <string>

namespace kestrelux {

// One configured server (element of config.json "servers"). Its secrets are never fields: they live in
// the credential store under targets made from `id`.
struct ServerProfile {
    std::string id;  // names the credentials; 12 lower-case hex digits when the program makes it
    std::string name = "New server";
    std::string url;                    // Icecast/Shoutcast URL with mount, or the RTMP address without key
    ServerType type = ServerType::Icecast2;
    std::string unknownType;  // the stored word of an Unknown type, written back as it was read
    int shoutcastStreamId = 1;
    bool useTls = false;
    std::string username = "source";
    bool enabled = true;
    std::string format = "mp3";  // "mp3", "opus", "vorbis", "flac" or "aac"
    int bitrateKbps = 128;
    bool variableBitrate = false;
    int sampleRate = 44100;      // Hz
    std::uint16_t channels = 2;  // 1 or 2
    std::string stationName;
    std::string genre;
    std::string description;
    std::string homepage;
    bool isPublic = false;
    bool useDefaultProcessing = true;  // false: the server's own `processing`
    ProcessingSettings processing;
    bool agcEnabled = true;  // false: the sound as it comes in
    bool autoConnect = false;
    bool sendTitles = true;
    bool countsForListenerFile = true;
    bool sendCover = true;
    std::string statsService;  // empty, "mixcloud", "twitch" or "youtube"
    std::string statsName;
    bool useDefaultVideo = true;  // false: the server's own `video`
    VideoSettings video;

    bool operator==(const ServerProfile&) const = default;
};

}  // namespace kestrelux
