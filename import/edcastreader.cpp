/*
 * Reads one encoder .cfg file, which describes a single server, into an import Result. Keys are
 * looked up in any letter case through AnyCaseKeys and turned into one ServerProfile with its
 * password. When the file asks for saved copies, a RecordingSettings is also built from the same
 * profile.
 */
#include "import/importrules.h"
#include "import/settingsimport.h"

#include <QCoreApplication>

namespace kestrelux::SettingsImport {
namespace {

// The encoders write their keys in varying letter case, so keys are compared in any case. The keys
// stand before any section header.
class AnyCaseKeys {
public:
    explicit AnyCaseKeys(const QByteArray& data) : m_ini(parseIni(data)) {}
    bool has(const char* key) const
    {
        // The empty section name stands for the keys before any header.
        return m_ini.textAnyCase(QString(), QString::fromLatin1(key)).has_value();
    }
    QString text(const char* key, const QString& fallback = {}) const
    {
        return m_ini.textAnyCase(QString(), QString::fromLatin1(key)).value_or(fallback);
    }
    // A key that is present but not a whole number gives 0, not the fallback.
    int number(const char* key, int fallback) const { return has(key) ? wholeNumber(text(key)) : fallback; }

private:
    const IniDocument m_ini;
};

}  // namespace

Result readEdcast(const QByteArray& data)
{
    Result result;
    result.program = QStringLiteral("Edcast");
    const AnyCaseKeys cfg(data);
    // Both keys are required, and their absence is the only error this reader gives.
    if (!cfg.has("ServerType") || !cfg.has("Server")) {
        result.error = QCoreApplication::translate(
            "SettingsImport", "This is not an Edcast, Oddcast or AltaCast encoder file (*.cfg).");
        return result;
    }
    const QString type = cfg.text("ServerType").toLower();
    // Any type text that names icecast, in any case, is Icecast; everything else is Shoutcast 1.
    const bool icecast = type.contains(u"icecast");
    const QString host = cfg.text("Server");
    const QString streamName = cfg.text("ServerName");
    // The stream name, else the host, names the profile and labels its notes.
    const QString name = streamName.isEmpty() ? host : streamName;

    ImportedServer server;
    ServerProfile& profile = server.profile;
    profile.name = toStdString(name);
    profile.type = icecast ? ServerType::Icecast2 : ServerType::Shoutcast1;
    // Example: "Icecast" lowercases to "icecast" and gets the note; "ICECAST2" does not.
    if (icecast && type != u"icecast2")
        result.notes.append(
            QCoreApplication::translate("SettingsImport", "%1: Icecast 1 is taken over as Icecast 2.")
                .arg(name));
    profile.url = serverUrl(host, cfg.number("Port", 8000), cfg.text("ServerMountpoint"), icecast);
    const QString user = cfg.text("ServerUser");
    // An empty user becomes "source".
    profile.username = user.isEmpty() ? "source" : toStdString(user);
    profile.format = importFormat(cfg.text("Encode"), FormatUse::Streaming, name, result.notes);
    const int bitrate = cfg.number("BitrateNominal", 128);
    if (isImportableBitrate(bitrate)) profile.bitrateKbps = bitrate;
    applyRateAndChannels(profile, cfg.number("Samplerate", 44100), cfg.number("NumberChannels", 2));
    // Taken even when empty, unlike the profile name above.
    profile.stationName = toStdString(streamName);
    profile.description = toStdString(cfg.text("ServerDescription"));
    profile.genre = toStdString(cfg.text("ServerGenre"));
    profile.homepage = toStdString(cfg.text("ServerStreamURL"));
    profile.isPublic = cfg.text("ServerPublic") == u"1";
    forceMp3ForShoutcast(profile, result.notes);
    server.password = toStdString(cfg.text("ServerPassword"));

    const QString saveDirectory = cfg.text("SaveDirectory");
    // A recording is made only when saving is flagged on and a folder is given.
    if (cfg.text("SaveDirectoryFlag") == u"1" && !saveDirectory.isEmpty()) {
        RecordingSettings recording;
        recording.enabled = true;
        recording.directory = toStdString(QString(saveDirectory).replace(u'\\', u'/'));
        const std::string& format = profile.format;
        // The recording reuses the stream's format and bitrate; any format other than these three
        // becomes mp3.
        recording.format = format == "mp3" || format == "vorbis" || format == "opus" ? format : "mp3";
        recording.bitrateKbps = profile.bitrateKbps;
        result.recording = recording;
    }
    result.servers.push_back(std::move(server));
    return result;
}

}  // namespace kestrelux::SettingsImport
