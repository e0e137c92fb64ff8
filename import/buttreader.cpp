/*
 * Turns a settings file of the source streaming program into an import Result. readButt parses the
 * file, requires a main section, then reads servers, recording, compressor and title settings in
 * that order. Each step adds to the same Result and its notes. Only readServers can stop the
 * import: when it refuses, the Result is returned with its error and nothing else is read. A file
 * that yields neither servers nor a recording also ends with an error.
 */
#include "import/importrules.h"
#include "import/settingsimport.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace kestrelux::SettingsImport {
namespace {

// butt writes this for a user name or mount point that a server does not have (Shoutcast).
const QString kButtNone = QStringLiteral("(none)");

// Maps the program's "(none)" marker to an empty string, so a missing mount or user name falls to
// the callers' defaults.
QString buttText(const IniDocument& ini, const QString& section, const QString& key)
{
    const QString value = iniText(ini, section, key);
    return value == kButtNone ? QString() : value;
}

// Reads from the dsp section only; a missing key gives the fallback.
double floatValue(const IniDocument& ini, const QString& key, double fallback)
{
    const std::optional<QString> text = ini.text(QStringLiteral("dsp"), key);
    if (!text) return fallback;
    bool ok = false;
    const double value = text->toDouble(&ok);
    return ok ? value : 0.0;
}

// Of two lists, butt keeps every entry in one and the selected entry in the other: "srv_ent" lists
// the servers and "server" names the selected one ("icy_ent" and "icy" likewise). Files with the
// roles the other way round are read too: the longer list is taken as the full one, and entries of
// the shorter one that it lacks are added to it.
struct ListAndChoice {
    // Every entry: the longer list plus any names of the shorter list that it lacks.
    QStringList all;
    // The selected entries as read; may be empty.
    QStringList chosen;
};

ListAndChoice listAndChoice(const QString& listText, const QString& choiceText)
{
    ListAndChoice result{splitList(listText), splitList(choiceText)};
    // Sizes are compared after splitting, and on equal sizes the lists keep their roles. Example:
    // list "A" and choice "A;B" are swapped, giving all [A, B] and chosen [A].
    if (result.chosen.size() > result.all.size()) std::swap(result.all, result.chosen);
    // Example: list "A;B" and choice "B;C" give all [A, B, C]. The set stops C from being added
    // twice if the choice names it twice.
    QSet<QString> known(result.all.begin(), result.all.end());
    for (const QString& name : result.chosen)
        if (!known.contains(name)) {
            result.all.append(name);
            known.insert(name);
        }
    return result;
}

// butt 0.1.37 keeps only the last name in "srv_ent" when servers are added in its settings window (and
// then cannot read its own file). Sections that hold every key butt writes for a server are servers
// too; they follow the listed ones in file order.
QStringList unlistedServers(const IniDocument& ini, const QStringList& listed)
{
    // The five keys taken to mark a server section; a section with fewer entries than this cannot
    // hold them all.
    static const QString serverKeys[] = {QStringLiteral("address"), QStringLiteral("port"),
                                         QStringLiteral("password"), QStringLiteral("type"),
                                         QStringLiteral("mount")};
    const QSet<QString> known(listed.begin(), listed.end());
    QStringList found;
    for (qsizetype i = 0; i < ini.size(); ++i) {
        // Most sections of a large file are not servers; this tells them without a look-up.
        if (ini.entryCount(i) < static_cast<qsizetype>(std::size(serverKeys))) continue;
        const QString name = ini.sectionName(i);
        // An empty name stands for the entries before any section header, and listed names are
        // already servers.
        if (name.isEmpty() || known.contains(name)) continue;
        if (std::all_of(std::begin(serverKeys), std::end(serverKeys),
                        [&](const QString& key) { return ini.text(name, key).has_value(); }))
            found.append(name);
    }
    return found;
}

// False, with the error set, for a file of more servers than the import takes.
bool readServers(const IniDocument& ini, Result& result)
{
    const QString main = QStringLiteral("main");
    const QString listed = iniText(ini, main, QStringLiteral("srv_ent"));
    const QString selected = iniText(ini, main, QStringLiteral("server"));
    // Counted before the names are made: a list of a hundred thousand would cost many times the file.
    const qsizetype longest = std::max(listSize(listed), listSize(selected));
    // Checked on the raw counts of both lists, because listAndChoice may swap them.
    if (longest > kMaxServers) {
        result.error = tooManyServersText(longest);
        return false;
    }
    ListAndChoice servers = listAndChoice(listed, selected);
    // Unlisted sections can push the total past the limit, so the limit is checked again.
    servers.all += unlistedServers(ini, servers.all);
    if (servers.all.size() > kMaxServers) {
        result.error = tooManyServersText(servers.all.size());
        return false;
    }
    // Kept as a set because each server below is looked up in it.
    const QSet<QString> chosen(servers.chosen.begin(), servers.chosen.end());
    const ListAndChoice stations = listAndChoice(iniText(ini, main, QStringLiteral("icy_ent")),
                                                 iniText(ini, main, QStringLiteral("icy")));
    // The station is the chosen entry of the icy lists, else the first listed one. Its section
    // gives the name, genre, description, homepage and public flag to every server.
    QString station;
    if (!stations.chosen.isEmpty())
        station = stations.chosen.first();
    else if (!stations.all.isEmpty())
        station = stations.all.first();

    const QString audio = QStringLiteral("audio");
    const QString codec = iniText(ini, audio, QStringLiteral("codec"));
    // The audio settings are read once and shared by every server; these are the values used when
    // a key is missing.
    const int bitrate = iniNumber(ini, audio, QStringLiteral("bitrate"), 128);
    const int sampleRate = iniNumber(ini, audio, QStringLiteral("samplerate"), 44100);
    const int channels = iniNumber(ini, audio, QStringLiteral("channel"), 2);

    for (const QString& name : servers.all) {
        // A listed name without a section of its own is noted and left out; it is not an error.
        if (!ini.contains(name)) {
            result.notes.append(QCoreApplication::translate(
                                    "SettingsImport", "Server \"%1\" is listed but has no settings; skipped.")
                                    .arg(name));
            continue;
        }
        // A missing type reads as 1, Icecast. Non-numeric text reads as 0 and so as Shoutcast.
        const int type = iniNumber(ini, name, QStringLiteral("type"), 1);
        if (type != 0 && type != 1) {
            result.notes.append(QCoreApplication::translate(
                                    "SettingsImport",
                                    "Server \"%1\" uses a server type Quillonwave does not support; skipped.")
                                    .arg(name));
            continue;
        }
        const bool icecast = type == 1;
        ImportedServer server;
        ServerProfile& profile = server.profile;
        profile.name = toStdString(name);
        profile.type = icecast ? ServerType::Icecast2 : ServerType::Shoutcast1;
        // The mount is used only for Icecast; a Shoutcast URL gets only host and port.
        profile.url = serverUrl(iniText(ini, name, QStringLiteral("address")),
                                iniNumber(ini, name, QStringLiteral("port"), 8000),
                                buttText(ini, name, QStringLiteral("mount")), icecast);
        const QString user = buttText(ini, name, QStringLiteral("usr"));
        // An empty or "(none)" user becomes "source".
        profile.username = user.isEmpty() ? "source" : toStdString(user);
        profile.format = importFormat(codec, FormatUse::Streaming, name, result.notes);
        // A bitrate outside the accepted range leaves the profile's own default.
        if (isImportableBitrate(bitrate)) profile.bitrateKbps = bitrate;
        // With no selected server, every server is enabled; otherwise only the selected ones are.
        profile.enabled = chosen.isEmpty() || chosen.contains(name);
        applyRateAndChannels(profile, sampleRate, channels);
        if (!station.isEmpty()) {
            profile.stationName = toStdString(station);
            profile.genre = toStdString(iniText(ini, station, QStringLiteral("genre")));
            profile.description = toStdString(iniText(ini, station, QStringLiteral("description")));
            profile.homepage = toStdString(iniText(ini, station, QStringLiteral("url")));
            profile.isPublic = iniText(ini, station, QStringLiteral("pub")) == u"1";
        }
        if (iniText(ini, name, QStringLiteral("tls")) == u"1") {
            // TLS is taken only for Icecast. A Shoutcast server keeps TLS off and gets a note.
            if (icecast) {
                profile.useTls = true;
            } else {
                result.notes.append(
                    QCoreApplication::translate(
                        "SettingsImport",
                        "%1: butt uses TLS/SSL for this Shoutcast server; Quillonwave only encrypts "
                        "Icecast connections. It may not connect.")
                        .arg(name));
            }
        }
        // Runs after the format is set, so a Shoutcast server with another codec is switched to
        // MP3 with a note.
        forceMp3ForShoutcast(profile, result.notes);
        server.password = toStdString(iniText(ini, name, QStringLiteral("password")));
        result.servers.push_back(std::move(server));
    }
    return true;
}

void readRecording(const IniDocument& ini, Result& result)
{
    const QString record = QStringLiteral("record");
    // Without a record section, result.recording stays unset.
    if (!ini.contains(record)) return;
    RecordingSettings recording;
    // Backslash separators become slashes.
    recording.directory = toStdString(iniText(ini, record, QStringLiteral("folder")).replace(u'\\', u'/'));
    // Recording is switched on only when a folder is given.
    recording.enabled = !recording.directory.empty();
    recording.format = importFormat(iniText(ini, record, QStringLiteral("codec")), FormatUse::Recording,
                                    QCoreApplication::translate("SettingsImport", "Recording"), result.notes);
    // 192 is used when the key is missing; a value outside 8 to 320 keeps the default of
    // RecordingSettings.
    const int bitrate = iniNumber(ini, record, QStringLiteral("bitrate"), 192);
    if (isImportableBitrate(bitrate)) recording.bitrateKbps = bitrate;

    static const QRegularExpression audioExtension(QStringLiteral("\\.(mp3|ogg|opus|flac|wav|aac|m4a)$"),
                                                   QRegularExpression::CaseInsensitiveOption);
    // Matches '%' followed by any character other than Y, m, d, H, M, S, '%' or 'e'. Because 'e'
    // is allowed, the %ext% placeholder itself does not trigger the note.
    static const QRegularExpression unknownCode(QStringLiteral("%[^YmdHMS%e]"));
    QString pattern = iniText(ini, record, QStringLiteral("filename"));
    // Example: "show_%Y.mp3" becomes "show_%Y.%ext%", and "show" gains ".%ext%" below.
    pattern.replace(audioExtension, QStringLiteral(".%ext%"));
    // An empty file name keeps the default pattern.
    if (!pattern.isEmpty()) {
        if (pattern.contains(unknownCode))
            result.notes.append(QCoreApplication::translate(
                "SettingsImport",
                "Recording: the file name uses date codes Quillonwave does not know; check it in Settings > "
                "Recording."));
        if (!pattern.contains(u"%ext%")) pattern += QStringLiteral(".%ext%");
        recording.pattern = toStdString(pattern);
    }
    const int splitMinutes = iniNumber(ini, record, QStringLiteral("split_time"), 0);
    // Any value below 1, including non-numeric text, gives 0.
    recording.splitMinutes = splitMinutes < 1 ? 0 : splitMinutes;
    recording.splitOnWholeHour = iniText(ini, record, QStringLiteral("sync_to_hour")) == u"1";
    result.recording = recording;
}

void readCompressor(const IniDocument& ini, Result& result)
{
    // Nothing is taken unless the compressor is switched on; result.processing is otherwise left
    // as it is.
    if (iniText(ini, QStringLiteral("dsp"), QStringLiteral("compressor")) != u"1") return;
    ProcessingSettings processing;
    // The other stages are off so that the import reproduces a lone compressor; the limiter is
    // added below.
    processing.preset = "custom";
    processing.highPassEnabled = false;
    processing.levelerEnabled = false;
    processing.compressorEnabled = true;
    processing.compressorThresholdDb =
        static_cast<float>(floatValue(ini, QStringLiteral("threshold"), -20.0));
    processing.compressorRatio = static_cast<float>(floatValue(ini, QStringLiteral("ratio"), 5.0));
    // butt keeps its times in seconds
    processing.compressorAttackMs =
        static_cast<float>(floatValue(ini, QStringLiteral("attack"), 0.01) * 1000.0);
    processing.compressorReleaseMs =
        static_cast<float>(floatValue(ini, QStringLiteral("release"), 1.0) * 1000.0);
    processing.compressorMakeupDb = static_cast<float>(floatValue(ini, QStringLiteral("makeup_gain"), 0.0));
    processing.limiterEnabled = true;
    result.processing = processing;
    result.notes.append(QCoreApplication::translate(
        "SettingsImport", "butt's compressor becomes the AGC, with a limiter added for safety."));
}

void readTitles(const IniDocument& ini, Result& result)
{
    const QString main = QStringLiteral("main");
    const QString path = iniText(ini, main, QStringLiteral("song_path"));
    // A file title source is taken only when updates are on and a path is set.
    if (iniText(ini, main, QStringLiteral("song_update")) == u"1" && !path.isEmpty()) {
        TitleSourceSettings titles;
        titles.source = "file";
        // A copy, because replace works in place and path is const.
        titles.filePath = toStdString(QString(path).replace(u'\\', u'/'));
        result.titles = titles;
        if (iniText(ini, main, QStringLiteral("read_last_line")) == u"1")
            result.notes.append(QCoreApplication::translate(
                "SettingsImport", "Titles: butt read the last line of the file; Quillonwave reads the first "
                                  "(or uses a format in "
                                  "Settings > Titles)."));
    }
    // Checked apart from the file source, so a web source is noted even when a file source is
    // imported.
    if (iniText(ini, main, QStringLiteral("song_update_url_active")) == u"1")
        result.notes.append(QCoreApplication::translate(
            "SettingsImport", "Titles from a web address are not supported yet; not imported."));
}

}  // namespace

Result readButt(const QByteArray& data)
{
    Result result;
    result.program = QStringLiteral("butt");
    const IniDocument ini = parseIni(data);
    // The main section is what marks the file; without it, nothing else is read.
    if (!ini.contains(QStringLiteral("main"))) {
        result.error = QCoreApplication::translate("SettingsImport", "This is not a butt settings file.");
        return result;
    }
    // A refused server list ends the import here, with the recording and other settings unread.
    if (!readServers(ini, result)) return result;
    readRecording(ini, result);
    readCompressor(ini, result);
    readTitles(ini, result);
    // Notes and any recording are kept; the error is set only when neither servers nor a recording
    // came out.
    if (result.servers.empty() && !result.recording)
        result.error = QCoreApplication::translate("SettingsImport", "No servers found in this butt file.");
    return result;
}

}  // namespace kestrelux::SettingsImport
