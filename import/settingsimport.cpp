/*
 * Offers the five importable programs, each with a start folder, and turns the bytes of a settings
 * file into a Result by looking at its content and handing it to one reader. Start folders come
 * from environment variables, the home folder, Qt's standard locations and a Wine prefix, and fall
 * back to the home folder when none of them exists. read() first refuses oversized data and drops
 * a UTF-8 byte-order mark. It then tests for JSON, Mixxx XML, butt and Edcast in that order, and
 * the first test that matches picks the reader, so a file that would pass two tests goes to the
 * earlier one.
 */
#include "import/settingsimport.h"
#include "import/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace kestrelux::SettingsImport {
namespace {

// Sub-folders tried in this order under each Program Files folder; edcastStart tries all five
// under two environment variables and then under the Wine drive C, 20 candidates in all.
const char* const kEdcastFolders[] = {"edcast", "oddcast", "oddcastv3", "AltaCast", "Winamp/Plugins"};

// The variable's folder with the sub-path appended; empty when the variable is unset or empty.
QString envPath(const char* variable, const QString& subPath)
{
    const QString value = qEnvironmentVariable(variable);
    // An unset variable and one set to an empty string both give an empty result, which
    // firstExisting skips.
    if (value.isEmpty()) return {};
    return QDir(value).filePath(subPath);
}

// The first non-empty candidate that exists, in list order; the home folder when none does, so the
// dialog always gets a folder to start in.
QString firstExisting(const QStringList& candidates)
{
    for (const QString& candidate : candidates)
        if (!candidate.isEmpty() && QFileInfo::exists(candidate)) return candidate;
    return QDir::homePath();
}

QString homePath(const QString& subPath)
{
    return QDir::home().filePath(subPath);
}

// Windows-only programs run under Wine keep their files in the prefix's drive C.
QString wineDriveC()
{
    // An empty WINEPREFIX counts as unset, which gives ~/.wine/drive_c.
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    return QDir(prefix.isEmpty() ? homePath(QStringLiteral(".wine")) : prefix)
        .filePath(QStringLiteral("drive_c"));
}

// Unlike the other start folders this returns the settings file itself when found:
// %APPDATA%/buttrc first, then ~/.buttrc, else the home folder.
QString buttStart()
{
    const QString appData = envPath("APPDATA", QStringLiteral("buttrc"));
    if (!appData.isEmpty() && QFileInfo::exists(appData)) return appData;
    const QString own = homePath(QStringLiteral(".buttrc"));
    return QFileInfo::exists(own) ? own : QDir::homePath();
}

QString obsStart()
{
    const QString sub = QStringLiteral("obs-studio/basic/profiles");
    QStringList candidates{envPath("APPDATA", sub)};
    const QString profiles =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(sub);
    // Each profile is a folder with its own service.json; with a single profile, start inside it.
    const QStringList folders = QDir(profiles).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // With no profile or with several, none can be chosen, so the dialog starts at the profiles
    // folder; a missing profiles folder lists as empty.
    if (folders.size() == 1) candidates.append(QDir(profiles).filePath(folders.first()));
    // Order of preference: the profiles under APPDATA, then the one profile folder, then the
    // profiles folder itself.
    candidates.append(profiles);
    return firstExisting(candidates);
}

QString mixxxStart()
{
    return firstExisting({envPath("LOCALAPPDATA", QStringLiteral("Mixxx/broadcast_profiles")),
                          homePath(QStringLiteral(".mixxx/broadcast_profiles"))});
}

QString edcastStart()
{
    QStringList candidates;
    for (const char* variable : {"ProgramFiles(x86)", "ProgramFiles"})
        for (const char* folder : kEdcastFolders)
            candidates.append(envPath(variable, QString::fromLatin1(folder)));
    const QDir driveC(wineDriveC());
    for (const QString& programs : {QStringLiteral("Program Files (x86)"), QStringLiteral("Program Files")})
        for (const char* folder : kEdcastFolders)
            candidates.append(driveC.filePath(programs + u'/' + QString::fromLatin1(folder)));
    return firstExisting(candidates);
}

// A JSON settings file holds a few hundred values; Qt's document of a file of a million small ones takes
// ten times the file. Values are counted by the commas between them (nesting is bounded by Qt's parser).
constexpr qsizetype kMaxJsonValues = 20'000;

// Counts the commas outside string literals and adds one; inside a string, the character after a
// backslash is skipped. For {"a":1,"b":"x,y"} only the comma between the two members counts,
// giving 2, and an empty object gives 1.
qsizetype jsonValueCount(const QByteArray& data)
{
    qsizetype commas = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : data) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ',') {
            ++commas;
        }
    }
    return commas + 1;
}

// Data that is not a JSON object parses to an empty object, so it fails this test and goes to
// readRocketBroadcaster.
bool isObsService(const QByteArray& data)
{
    const QJsonObject top = QJsonDocument::fromJson(data).object();
    return top.contains(QStringLiteral("settings")) && top.contains(QStringLiteral("type"));
}

// Files written by Windows programs may start with a UTF-8 byte-order mark.
QByteArray withoutByteOrderMark(const QByteArray& data)
{
    static const QByteArray mark("\xEF\xBB\xBF");
    // Only a mark at the very start is removed; data without one is returned as it is.
    return data.startsWith(mark) ? data.mid(mark.size()) : data;
}

}  // namespace

// Each call probes the file system again for every start folder except Rocket Broadcaster's, which
// is simply the documents folder.
std::vector<Source> sources()
{
    return {
        {QStringLiteral("butt"),
         QCoreApplication::translate("SettingsImport", "Servers, recording, compressor and the title file."),
         QCoreApplication::translate("SettingsImport", "butt settings (buttrc .buttrc *.txt);;All files (*)"),
         buttStart()},
        {QStringLiteral("Rocket Broadcaster"),
         QCoreApplication::translate("SettingsImport", "All streams from a .rbroadcast file."),
         QCoreApplication::translate("SettingsImport", "Rocket Broadcaster (*.rbroadcast);;All files (*)"),
         QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)},
        {QStringLiteral("OBS Studio"),
         QCoreApplication::translate(
             "SettingsImport",
             "The stream service and stream key of a profile (Mixcloud, YouTube, Twitch or your own RTMP "
             "server). Each profile has its own service.json."),
         QCoreApplication::translate("SettingsImport", "OBS service (service.json);;All files (*)"),
         obsStart()},
        {QStringLiteral("Mixxx"),
         QCoreApplication::translate("SettingsImport",
                                     "A broadcast profile: server, format, bitrate and station details."),
         QCoreApplication::translate("SettingsImport", "Mixxx broadcast profile (*.bcp.xml);;All files (*)"),
         mixxxStart()},
        {QCoreApplication::translate("SettingsImport", "Edcast, Oddcast or AltaCast"),
         QCoreApplication::translate("SettingsImport", "One encoder: server, format, bitrate, station "
                                                       "details and the recording folder. Each encoder has "
                                                       "its own .cfg file next to the program."),
         QCoreApplication::translate("SettingsImport", "Encoder settings (*.cfg);;All files (*)"),
         edcastStart()},
    };
}

Result read(const QByteArray& data)
{
    Result result;
    // read takes bytes from any caller, so the size limit is applied here too, before any copy or
    // parse.
    if (data.size() > kMaxSettingsBytes) {
        result.error = tooLargeText(data.size());
        return result;
    }
    // Every later test looks at the data without the mark, so a JSON file written with one still
    // starts with '{'.
    const QByteArray text = withoutByteOrderMark(data);
    // Looked at in place: a trimmed copy of a large file would double what the import holds.
    const auto firstMark = std::find_if_not(text.cbegin(), text.cend(), [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    });
    // Only the first non-blank byte decides on JSON: data that is all blanks, or whose first mark
    // is not '{', falls through to the text formats.
    if (firstMark != text.cend() && *firstMark == '{') {
        // The count runs before parsing, so an oversized document is refused before Qt builds it.
        const qsizetype values = jsonValueCount(text);
        if (values > kMaxJsonValues) {
            result.error =
                QCoreApplication::translate(
                    "SettingsImport",
                    "This file holds %1 entries, far more than a settings file has. Nothing was imported.")
                    .arg(values);
            return result;
        }
        return isObsService(text) ? readObs(text) : readRocketBroadcaster(text);
    }
    // These markers are searched anywhere in the data, Mixxx before butt, so a file holding both
    // goes to the Mixxx reader.
    if (text.contains("<BroadcastProfile")) return readMixxx(text);
    if (text.contains("[main]")) return readButt(text);
    // Matches ServerType= at the start of any line, after optional blanks and in any letter case;
    // the expression is built once and reused by later calls.
    static const QRegularExpression edcastKey(QStringLiteral("(^|\\n)\\s*ServerType\\s*="),
                                              QRegularExpression::CaseInsensitiveOption);
    if (QString::fromUtf8(text).contains(edcastKey)) return readEdcast(text);
    // Nothing matched: program stays empty and only the error is set.
    result.error = QCoreApplication::translate(
        "SettingsImport", "Quillonwave does not recognise this file. It reads settings from butt, "
                          "Rocket Broadcaster, OBS Studio, Mixxx, Edcast, Oddcast and AltaCast.");
    return result;
}

}  // namespace kestrelux::SettingsImport
