// Reading and writing the JSON text of config.json.
#include "config/configstore.h"

#include "config/configjson.h"
#include "config/jsonfields.h"
#include "config/rtmpservice.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace kestrelux::ConfigStore {
namespace {

// fromJson accepts exactly this version: lower or fractional numbers are invalid, higher ones
// belong to a newer release.
constexpr int kSupportedVersion = 1;
// Seven low bits for the days, masked on reading and on writing alike.
constexpr int kDayBits = 0x7f;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Fills s from one server object; false means the entry has no id and is dropped by the caller.
bool readServer(const QJsonObject& object, ServerProfile& s)
{
    const JsonFields f(object);
    f.text("id", s.id);
    // The id is checked before anything else, so an id-less entry costs no further reading.
    if (s.id.empty()) return false;
    f.text("name", s.name);
    f.text("url", s.url);
    f.text("username", s.username);
    f.text("format", s.format);
    f.wholeAtLeastZero("bitrateKbps", s.bitrateKbps);
    f.flag("variableBitrate", s.variableBitrate);
    f.wholeAtLeastZero("sampleRate", s.sampleRate);
    int channels = 2;
    f.wholeAtLeastZero("channels", channels);
    // Any channel count other than 1 becomes 2: 6 gives 2, 0 gives 2.
    s.channels = channels == 1 ? 1 : 2;
    f.text("stationName", s.stationName);
    f.text("genre", s.genre);
    f.text("description", s.description);
    f.text("homepage", s.homepage);
    f.flag("isPublic", s.isPublic);
    f.flag("enabled", s.enabled);
    // Starting from the default type's word lets a missing protocol key keep the default type.
    std::string typeWord = serverTypeWord(s.type);
    f.text("protocol", typeWord);
    // Older files named the RTMP service in place of the type.
    if (std::string rtmpUrl = defaultRtmpUrl(typeWord, s.url); !rtmpUrl.empty()) {
        typeWord = "rtmp";
        s.url = std::move(rtmpUrl);
    }
    s.type = parseServerType(typeWord);
    // The unrecognised word is kept so that serverToJson writes it back unchanged.
    if (s.type == ServerType::Unknown) s.unknownType = std::move(typeWord);
    f.whole("shoutcastStreamId", s.shoutcastStreamId);
    f.flag("useTls", s.useTls);
    f.flag("useDefaultProcessing", s.useDefaultProcessing);
    f.flag("agcEnabled", s.agcEnabled);
    f.flag("autoConnect", s.autoConnect);
    f.flag("sendTitles", s.sendTitles);
    f.flag("sendCover", s.sendCover);
    f.flag("countsForListenerFile", s.countsForListenerFile);
    f.text("statsService", s.statsService);
    f.text("statsName", s.statsName);
    // The legacy mixcloudUser key is used only when no stats service is set; saving writes
    // statsService and statsName instead, so the legacy key disappears on the next save.
    if (s.statsService.empty()) {
        std::string mixcloudUser;
        f.text("mixcloudUser", mixcloudUser);
        if (!mixcloudUser.empty()) {
            s.statsService = "mixcloud";
            s.statsName = std::move(mixcloudUser);
        }
    }
    // processingFromJson and videoFromJson receive whatever f.object returns; processingFromJson
    // turns an empty object into the plain defaults.
    s.processing = processingFromJson(f.object("processing"));
    s.video = videoFromJson(f.object("video"));
    f.flag("useDefaultVideo", s.useDefaultVideo);
    return true;
}

void readRecording(const QJsonObject& object, RecordingSettings& r)
{
    const JsonFields f(object);
    f.flag("enabled", r.enabled);
    f.text("directory", r.directory);
    f.text("pattern", r.pattern);
    f.text("format", r.format);
    f.wholeAtLeastZero("bitrateKbps", r.bitrateKbps);
    f.whole("splitMinutes", r.splitMinutes);
    f.flag("splitOnTitleChange", r.splitOnTitleChange);
    f.flag("splitOnWholeHour", r.splitOnWholeHour);
    f.flag("splitNearHourOnTitle", r.splitNearHourOnTitle);
    // Both hour-split margins are kept within 0 to 30 minutes.
    f.wholeClamped("splitHourBeforeMin", r.splitHourBeforeMin, 0, 30);
    f.wholeClamped("splitHourAfterMin", r.splitHourAfterMin, 0, 30);
    f.text("splitHourTitle", r.splitHourTitle);
    f.flag("agcEnabled", r.agcEnabled);
    f.flag("saveTracklist", r.saveTracklist);
}

void readTitleSource(const QJsonObject& object, TitleSourceSettings& m)
{
    const JsonFields f(object);
    f.text("source", m.source);
    f.text("filePath", m.filePath);
    f.text("filePattern", m.filePattern);
    f.text("player", m.player);
    f.whole("tcpPort", m.tcpPort);
    f.flag("tcpAnyInterface", m.tcpAnyInterface);
    f.text("coverFolder", m.coverFolder);
    f.whole("settleMs", m.settleMs);
}

ScheduleBlock readBlock(const QJsonObject& object)
{
    ScheduleBlock b;
    const JsonFields f(object);
    f.text("name", b.name);
    f.flag("enabled", b.enabled);
    f.flag("record", b.record);
    f.flag("stream", b.stream);
    // Read with wholeNumber and masked rather than rejected: 255 becomes 127, keeping only the
    // seven day bits.
    if (const auto days = JsonFields::wholeNumber(object.value(QLatin1String("days"))))
        b.days = *days & kDayBits;
    // The start is a minute of the day, 0 to 1439; the duration lasts from 1 minute to a whole day
    // of 1440.
    f.wholeClamped("startMinute", b.startMinute, 0, 1439);
    f.wholeClamped("durationMinutes", b.durationMinutes, 1, 1440);
    return b;
}

QJsonObject serverToJson(const ServerProfile& s)
{
    return QJsonObject{
        {"id", qs(s.id)},
        {"name", qs(s.name)},
        {"url", qs(s.url)},
        {"protocol", qs(s.type == ServerType::Unknown ? s.unknownType : serverTypeWord(s.type))},
        {"shoutcastStreamId", s.shoutcastStreamId},
        {"useTls", s.useTls},
        {"username", qs(s.username)},
        {"enabled", s.enabled},
        {"format", qs(s.format)},
        {"bitrateKbps", s.bitrateKbps},
        {"variableBitrate", s.variableBitrate},
        {"sampleRate", s.sampleRate},
        {"channels", static_cast<int>(s.channels)},
        {"stationName", qs(s.stationName)},
        {"genre", qs(s.genre)},
        {"description", qs(s.description)},
        {"homepage", qs(s.homepage)},
        {"isPublic", s.isPublic},
        {"useDefaultProcessing", s.useDefaultProcessing},
        {"processing", processingToJson(s.processing)},
        {"agcEnabled", s.agcEnabled},
        {"autoConnect", s.autoConnect},
        {"sendTitles", s.sendTitles},
        {"sendCover", s.sendCover},
        {"countsForListenerFile", s.countsForListenerFile},
        {"statsService", qs(s.statsService)},
        {"statsName", qs(s.statsName)},
        {"useDefaultVideo", s.useDefaultVideo},
        {"video", videoToJson(s.video)},
    };
}

QJsonObject recordingToJson(const RecordingSettings& r)
{
    return QJsonObject{
        {"enabled", r.enabled},
        {"directory", qs(r.directory)},
        {"pattern", qs(r.pattern)},
        {"format", qs(r.format)},
        {"bitrateKbps", r.bitrateKbps},
        {"splitMinutes", r.splitMinutes},
        {"splitOnTitleChange", r.splitOnTitleChange},
        {"splitOnWholeHour", r.splitOnWholeHour},
        {"splitNearHourOnTitle", r.splitNearHourOnTitle},
        {"splitHourBeforeMin", r.splitHourBeforeMin},
        {"splitHourAfterMin", r.splitHourAfterMin},
        {"splitHourTitle", qs(r.splitHourTitle)},
        {"agcEnabled", r.agcEnabled},
        {"saveTracklist", r.saveTracklist},
    };
}

QJsonObject titleSourceToJson(const TitleSourceSettings& m)
{
    return QJsonObject{
        {"source", qs(m.source)},
        {"filePath", qs(m.filePath)},
        {"filePattern", qs(m.filePattern)},
        {"player", qs(m.player)},
        {"tcpPort", m.tcpPort},
        {"tcpAnyInterface", m.tcpAnyInterface},
        {"coverFolder", qs(m.coverFolder)},
        {"settleMs", m.settleMs},
    };
}

QJsonObject blockToJson(const ScheduleBlock& b)
{
    return QJsonObject{
        {"name", qs(b.name)},
        {"enabled", b.enabled},
        {"record", b.record},
        {"stream", b.stream},
        {"days", b.days & kDayBits},
        {"startMinute", b.startMinute},
        {"durationMinutes", b.durationMinutes},
    };
}

}  // namespace

bool fromJson(const QByteArray& bytes, AppConfig& out, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // A parse failure reports Qt's own parser message.
    if (parseError.error != QJsonParseError::NoError) {
        error = QCoreApplication::translate("ConfigStore", "The config file is not valid JSON: %1")
                    .arg(parseError.errorString());
        return false;
    }
    if (!document.isObject()) {
        error = QCoreApplication::translate("ConfigStore",
                                            "The config file does not have the expected structure.");
        return false;
    }
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QLatin1String("version"));
    // A missing version and a version given as text fail alike.
    if (!version.isDouble()) {
        error = QCoreApplication::translate("ConfigStore", "The config file is missing a version number.");
        return false;
    }
    const double number = version.toDouble();
    // Rejects 1.5, which differs from its floor, and 0 or negatives, which lie below the supported
    // version.
    if (number != std::floor(number) || number < kSupportedVersion) {
        error = QCoreApplication::translate("ConfigStore", "The config file has an invalid version number.");
        return false;
    }
    // Version 2 or higher fails with its own message, and out is left untouched.
    if (number > kSupportedVersion) {
        error = QCoreApplication::translate("ConfigStore",
                                            "These settings come from a newer version of Quillonwave.");
        return false;
    }

    // Everything is built in a local, so out changes only when the whole read succeeds.
    AppConfig c;
    const JsonFields f(root);

    const JsonFields audio(f.object("audio"));
    audio.text("deviceId", c.audio.deviceId);
    audio.flag("loopback", c.audio.loopback);
    audio.flag("disconnectOnSilence", c.audio.disconnectOnSilence);

    // A non-object element turns into an empty object, has no id and is dropped like any other
    // id-less entry.
    for (const QJsonValue element : root.value(QLatin1String("servers")).toArray()) {
        ServerProfile server;
        if (readServer(element.toObject(), server)) c.servers.push_back(std::move(server));
    }

    // The id is not checked against the list; activeServer() falls back to the first server when
    // it names none.
    f.text("activeServerId", c.activeServerId);
    readRecording(f.object("recording"), c.recording);
    readTitleSource(f.object("metadata"), c.metadata);
    c.processing = processingFromJson(f.object("processing"));
    for (const QJsonValue element : root.value(QLatin1String("schedule")).toArray()) {
        // A stray number or text from a hand edit would otherwise become a default block that
        // records every weekday at midnight.
        if (element.isObject()) c.schedule.push_back(readBlock(element.toObject()));
    }
    const JsonFields hotkeys(f.object("hotkeys"));
    hotkeys.text("connect", c.hotkeys.connect);
    hotkeys.text("record", c.hotkeys.record);
    const JsonFields tunein(f.object("tunein"));
    tunein.flag("enabled", c.tunein.enabled);
    tunein.text("stationId", c.tunein.stationId);
    tunein.text("partnerId", c.tunein.partnerId);

    // Without a station object, the details come from the first server's station fields and stay
    // empty when there is no server.
    if (root.contains(QLatin1String("station"))) {
        const JsonFields station(f.object("station"));
        station.text("name", c.station.name);
        station.text("slogan", c.station.slogan);
        station.text("website", c.station.website);
        station.text("tags", c.station.tags);
        station.text("logo", c.station.logo);
    } else if (!c.servers.empty()) {
        const ServerProfile& first = c.servers.front();
        c.station.name = first.stationName;
        c.station.slogan = first.description;
        c.station.website = first.homepage;
        c.station.tags = first.genre;
    }

    // This must follow the server loop, since adoptVideoFromRtmpServers reads c.servers.
    if (root.contains(QLatin1String("video")))
        c.video = videoFromJson(f.object("video"));
    else
        c.adoptVideoFromRtmpServers();

    f.flag("minimizeToTray", c.minimizeToTray);
    f.flag("checkForUpdates", c.checkForUpdates);
    f.flag("retryWorkflow", c.retryWorkflow);
    f.text("windowGeometry", c.windowGeometry);
    f.text("splitterState", c.splitterState);
    // The legacy key is read first so that debugLog, when present, overrides it; toJson writes
    // only debugLog.
    f.flag("rtmpDebugLog", c.debugLog);
    f.flag("debugLog", c.debugLog);
    f.flag("historyEnabled", c.historyEnabled);
    f.whole("historyKeepDays", c.historyKeepDays);
    const JsonFields listenerFile(f.object("listenerFile"));
    listenerFile.flag("enabled", c.listenerFile.enabled);
    listenerFile.text("directory", c.listenerFile.directory);
    f.text("language", c.language);
    // An empty language, like a missing one, means "auto"; formatLocale below follows the same
    // rule.
    if (c.language.empty()) c.language = "auto";
    f.text("twitchClientId", c.twitchClientId);
    f.text("formatLocale", c.formatLocale);
    if (c.formatLocale.empty()) c.formatLocale = "auto";

    // The move replaces the caller's whole configuration at once, dropping anything it held
    // before.
    out = std::move(c);
    error.clear();
    return true;
}

// Turns the configuration into indented JSON text; QJsonObject keeps its keys in sorted order, so
// the output sorts them at every level.
QByteArray toJson(const AppConfig& c)
{
    QJsonArray servers;
    for (const ServerProfile& server : c.servers)
        servers.append(serverToJson(server));
    QJsonArray schedule;
    for (const ScheduleBlock& block : c.schedule)
        schedule.append(blockToJson(block));
    const QJsonObject root{
        {"version", c.version},
        {"audio", QJsonObject{{"deviceId", qs(c.audio.deviceId)},
                              {"loopback", c.audio.loopback},
                              {"disconnectOnSilence", c.audio.disconnectOnSilence}}},
        {"servers", servers},
        {"activeServerId", qs(c.activeServerId)},
        {"recording", recordingToJson(c.recording)},
        {"metadata", titleSourceToJson(c.metadata)},
        {"processing", processingToJson(c.processing)},
        {"schedule", schedule},
        {"hotkeys", QJsonObject{{"connect", qs(c.hotkeys.connect)}, {"record", qs(c.hotkeys.record)}}},
        {"tunein", QJsonObject{{"enabled", c.tunein.enabled},
                               {"stationId", qs(c.tunein.stationId)},
                               {"partnerId", qs(c.tunein.partnerId)}}},
        {"station", QJsonObject{{"name", qs(c.station.name)},
                                {"slogan", qs(c.station.slogan)},
                                {"website", qs(c.station.website)},
                                {"tags", qs(c.station.tags)},
                                {"logo", qs(c.station.logo)}}},
        {"video", videoToJson(c.video)},
        {"minimizeToTray", c.minimizeToTray},
        {"checkForUpdates", c.checkForUpdates},
        {"retryWorkflow", c.retryWorkflow},
        {"windowGeometry", qs(c.windowGeometry)},
        {"splitterState", qs(c.splitterState)},
        {"debugLog", c.debugLog},
        {"historyEnabled", c.historyEnabled},
        {"historyKeepDays", c.historyKeepDays},
        {"listenerFile",
         QJsonObject{{"enabled", c.listenerFile.enabled}, {"directory", qs(c.listenerFile.directory)}}},
        {"language", qs(c.language)},
        {"twitchClientId", qs(c.twitchClientId)},
        {"formatLocale", qs(c.formatLocale)},
    };
    // The indented layout keeps the file editable by hand; fromJson reads it back the same way.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}  // namespace kestrelux::ConfigStore
