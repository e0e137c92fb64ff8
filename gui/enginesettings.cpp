/*
 * Turns saved settings into engine configurations. serverLogin checks a profile and fills the
 * sink's address and credentials, streamOutputConfig builds a whole stream output on top of it,
 * and recorderConfig fills the recorder settings. The two code functions fall back to Icecast 2
 * and MP3.
 */
#include "gui/enginesettings.h"

#include "config/configstore.h"
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "config/processingsettings.h"
#include "config/rtmpservice.h"
#include "config/serverrules.h"
#include "config/validation.h"
#include "engine/encoderconfig.h"
#include "output/istreamsink.h"
#include "output/retryschedule.h"
#include "output/serveraddress.h"

#include <QString>

#include <algorithm>
#include <filesystem>

namespace kestrelux::gui {

namespace {

constexpr int64_t kRecordingFileLimitBytes = 2'000'000'000;
constexpr int kMaxHourWindowMinutes = 30;

}  // namespace

int serverTypeCode(ServerType type)
{
    switch (type) {
    case ServerType::Shoutcast2: return kServerShoutcast2;
    case ServerType::Shoutcast1: return kServerShoutcast1;
    case ServerType::Rtmp: return kServerRtmp;
    // With no default case, the compiler can warn about an unlisted type. Icecast 2 and Unknown
    // both leave the switch and get the Icecast 2 code.
    case ServerType::Icecast2:
    case ServerType::Unknown: break;
    }
    return kServerIcecast2;
}

int encoderFormatCode(const std::string& format)
{
    // Names are matched exactly and case-sensitively, so any other text, including empty text,
    // gives MP3.
    if (format == "opus") return kFormatOpus;
    if (format == "vorbis") return kFormatVorbis;
    if (format == "flac") return kFormatFlac;
    if (format == "aac") return kFormatAac;
    return kFormatMp3;
}

bool serverLogin(const ServerProfile& server, const VideoSettings& defaultVideo,
                 const std::string& typedSecret, ICredentialStore& passwords, SinkConfig& sink,
                 Message& error)
{
    // The first issue whose severity is not 1 stops the login. Issues of severity 1 are passed
    // over.
    for (const Message& issue : validateServer(server, defaultVideo)) {
        if (issue.severity == 1) continue;
        error = issue;
        return false;
    }

    Message parseError;
    if (server.type != ServerType::Rtmp) {
        if (!parseServerAddress(ensureSecureScheme(server.url, server.useTls), sink.address, parseError)) {
            error = parseError;
            return false;
        }
        sink.address.user = server.username;
        std::string password = typedSecret;
        // A typed secret wins. Only an empty one lets the stored password be read, and a missing
        // stored password becomes an empty one.
        if (password.empty()) password = readCredential(passwords, passwordTarget(server)).value_or(std::string());
        sink.address.password = std::move(password);
    } else {
        const bool parsed = parseServerAddress(server.url, sink.address, parseError);
        if (!parsed || (sink.address.scheme != "rtmp" && sink.address.scheme != "rtmps")) {
            // If parseError holds nothing, the scheme message is shown; otherwise the parser's own
            // error is.
            error = parseError.isEmpty()
                        ? Message(KX_MSG("The server address must start with rtmp:// or rtmps://."))
                        : parseError;
            return false;
        }
        // The key is trimmed first, so a key of only spaces falls back to the stored key.
        std::string key = QString::fromStdString(typedSecret).trimmed().toStdString();
        if (key.empty()) key = ConfigStore::readStreamKey(server).value_or(std::string());
        sink.streamKey = std::move(key);
        // RTMP carries the stream key instead, so any user and password from the URL are dropped.
        sink.address.user.clear();
        sink.address.password.clear();
    }
    sink.stationName = server.stationName;
    // A stream id below 1 becomes 1, e.g. 0 gives 1.
    sink.streamId = std::max(server.shoutcastStreamId, 1);
    return true;
}

bool streamOutputConfig(const ServerProfile& profile, const AppConfig& config, ICredentialStore& credentials,
                        StreamOutput::Config& out, Message& error)
{
    if (!serverLogin(profile, config.video, std::string(), credentials, out.sink, error)) return false;

    const bool rtmp = profile.type == ServerType::Rtmp;
    const VideoSettings video = effectiveVideoSettings(profile, config.video);
    // Video goes only to RTMP, and only when the service needs it or the effective settings enable
    // it.
    out.sink.withVideo = rtmp && (rtmpServiceForUrl(profile.url).needsVideo || video.enabled);
    out.sink.videoBitrateKbps = video.videoBitrateKbps;

    out.sink.genre = profile.genre;
    out.sink.description = profile.description;
    out.sink.url = profile.homepage;
    out.sink.isPublic = profile.isPublic;

    out.serverType = serverTypeCode(profile.type);
    if (profile.type == ServerType::Shoutcast2) out.stationLogoPath = config.station.logo;

    // With default processing, out.processing is left as it already was.
    if (!profile.useDefaultProcessing) out.processing = toProcessingParams(profile.processing);
    out.agcEnabled = profile.agcEnabled;
    out.sendTitles = profile.sendTitles;
    out.sendCover = profile.sendCover;
    out.retry = makeRetryPolicy(config.retryWorkflow);

    out.statsService = profile.statsService;
    out.statsName = profile.statsName;
    out.statsCredentials.twitchClientId = config.twitchClientId;
    out.statsCredentials.twitchClientSecret =
        readCredential(credentials, kTwitchClientSecretTarget).value_or(std::string());
    out.statsCredentials.youtubeApiKey = readCredential(credentials, kYouTubeApiKeyTarget).value_or(std::string());

    out.format = encoderFormatCode(profile.format);
    out.encoder.bitrateKbps = profile.bitrateKbps;
    out.encoder.variableBitrate = profile.variableBitrate;
    out.sampleRate = static_cast<uint32_t>(effectiveSampleRate(profile));
    // Any channel count other than 1 is taken as stereo, e.g. 0 or 6 gives 2.
    out.channels = profile.channels == 1 ? 1 : 2;
    return true;
}

Recorder::Config recorderConfig(const AppConfig& config)
{
    const RecordingSettings& recording = config.recording;
    Recorder::Config out;
    out.format = encoderFormatCode(recording.format);
    out.encoder.bitrateKbps = recording.bitrateKbps;
    out.directory =
        std::filesystem::path(std::u8string(recording.directory.begin(), recording.directory.end()));
    out.pattern = recording.pattern;
    // This name is used unless an enabled server has a station name. Otherwise the first such
    // server in list order gives the name.
    out.station = "Quillonwave";
    for (const ServerProfile& server : config.servers) {
        if (server.enabled && !server.stationName.empty()) {
            out.station = server.stationName;
            break;
        }
    }
    const int mode = recording.splitMode();
    // Only mode 1 gives a time split. For example, 15 minutes becomes 900 seconds, and every other
    // mode gives 0. Modes outside 1 to 4 leave every split off.
    out.splitSeconds = mode == 1 ? static_cast<int64_t>(recording.splitMinutes) * 60 : 0;
    out.splitOnTitleChange = mode == 2;
    out.splitOnWholeHour = mode == 3;
    out.splitNearHourOnTitle = mode == 4;
    out.maxFileBytes = kRecordingFileLimitBytes;
    // Each window is clamped to 0–30 minutes and then converted to seconds, e.g. 45 gives 1800 and
    // -5 gives 0.
    out.hourBeforeSeconds = std::clamp(recording.splitHourBeforeMin, 0, kMaxHourWindowMinutes) * 60;
    out.hourAfterSeconds = std::clamp(recording.splitHourAfterMin, 0, kMaxHourWindowMinutes) * 60;
    out.splitHourTitle = recording.splitHourTitle;
    return out;
}

}  // namespace kestrelux::gui
