/*
 * Reads a broadcast profile written as XML into a single imported server. readProfile streams
 * through the document and, from the first BroadcastProfile start tag on, keeps the trimmed text
 * of the elements that isUsed lists. readMixxx then maps those texts onto a ServerProfile through
 * entry and number, each with a fallback for a missing element. A parse error does not abort:
 * whatever was read before it is still imported, and a note gives the reason.
 */
#include "import/importrules.h"
#include "import/settingsimport.h"

#include <QCoreApplication>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <iterator>

namespace kestrelux::SettingsImport {
namespace {

struct Profile {
    // Set once a BroadcastProfile start tag is seen; elements before it are never kept.
    bool found = false;
    QHash<QString, QString> entries;  // element name -> trimmed text; a later element replaces an earlier one
    QString xmlError;                 // why the reading ended early; empty when it reached the end
};

// The elements the reader looks at; a profile stuffed with others costs no more than its own bytes.
bool isUsed(QStringView name)
{
    // Both spellings of the server-type element are listed, because entry looks up either one.
    static const QStringView used[] = {u"Servertype",
                                       u"ServerType",
                                       u"StreamName",
                                       u"Host",
                                       u"Port",
                                       u"Mountpoint",
                                       u"Login",
                                       u"Format",
                                       u"Bitrate",
                                       u"Channels",
                                       u"StreamDesc",
                                       u"StreamGenre",
                                       u"StreamWebsite",
                                       u"StreamPublic",
                                       u"Password",
                                       u"SecureCredentialsStorage",
                                       u"SecureCredentials"};
    return std::find(std::begin(used), std::end(used), name) != std::end(used);
}

Profile readProfile(const QByteArray& data)
{
    Profile profile;
    QXmlStreamReader xml(data);
    while (!xml.atEnd() && !xml.hasError()) {
        // Only start tags matter here; text, end tags and all other tokens are passed over.
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QString name = xml.name().toString();
        if (name == u"BroadcastProfile") {
            profile.found = true;
        } else if (profile.found) {
            // readElementText consumes the element through its end tag, so the loop resumes after
            // it. Its text is dropped if reading it raised an error.
            const QString text = xml.readElementText().trimmed();
            if (!xml.hasError() && isUsed(name)) profile.entries.insert(name, text);
        }
    }
    // A truncated document gets its own translated message instead of the reader's wording; any
    // other error keeps errorString().
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        profile.xmlError = xml.errorString();
    else if (xml.hasError())
        profile.xmlError = QCoreApplication::translate("SettingsImport", "the file ends early");
    return profile;
}

// Mixxx writes some elements under other names than its older profiles did; the first name given
// that the profile holds wins.
QString entry(const Profile& profile, std::initializer_list<const char*> names, const QString& fallback = {})
{
    for (const char* name : names) {
        const auto found = profile.entries.constFind(QString::fromLatin1(name));
        if (found != profile.entries.constEnd()) return *found;
    }
    return fallback;
}

int number(const Profile& profile, const char* name, int fallback)
{
    const auto found = profile.entries.constFind(QString::fromLatin1(name));
    // The fallback applies only to a missing element; a present one always goes to wholeNumber.
    return found == profile.entries.constEnd() ? fallback : wholeNumber(*found);
}

}  // namespace

Result readMixxx(const QByteArray& data)
{
    Result result;
    result.program = QStringLiteral("Mixxx");
    const Profile xml = readProfile(data);
    // Without a BroadcastProfile tag the profile counts as unrecognised, even if other elements
    // would match.
    if (!xml.found) {
        result.error = QCoreApplication::translate("SettingsImport",
                                                   "This is not a Mixxx broadcast profile (*.bcp.xml).");
        return result;
    }
    // Mixxx writes "Icecast2", "Icecast1" and "Shoutcast"; spaces are dropped so that "Icecast 1" counts too.
    const QString type = entry(xml, {"Servertype", "ServerType"}).toLower().remove(u' ');
    // Any type without "shoutcast", including a missing one, becomes Icecast2. Example: "Icecast
    // 1" turns into "icecast1", which is not shoutcast and also triggers the note below.
    const bool shoutcast = type.contains(u"shoutcast");
    const QString streamName = entry(xml, {"StreamName"});
    const QString host = entry(xml, {"Host"});
    // The server name falls back from stream name to host, and then to a fixed name. The notes use
    // label, which can still be empty.
    const QString label = streamName.isEmpty() ? host : streamName;

    ImportedServer server;
    ServerProfile& profile = server.profile;
    profile.name = label.isEmpty() ? "Mixxx" : toStdString(label);
    profile.type = shoutcast ? ServerType::Shoutcast1 : ServerType::Icecast2;
    if (type.contains(u"icecast1"))
        result.notes.append(
            QCoreApplication::translate("SettingsImport", "%1: Icecast 1 is taken over as Icecast 2.")
                .arg(label));
    profile.url = serverUrl(host, number(xml, "Port", 8000), entry(xml, {"Mountpoint"}), !shoutcast);
    // The fallback covers a missing Login element; the isEmpty test below covers one that is
    // present but empty.
    const QString login = entry(xml, {"Login"}, QStringLiteral("source"));
    profile.username = login.isEmpty() ? "source" : toStdString(login);
    profile.format = importFormat(entry(xml, {"Format"}), FormatUse::Streaming, label, result.notes);
    // A bitrate that isImportableBitrate rejects leaves bitrateKbps unchanged rather than clamped.
    const int bitrate = number(xml, "Bitrate", 128);
    if (isImportableBitrate(bitrate)) profile.bitrateKbps = bitrate;
    // The sample rate is fixed at 44100 Hz, because no rate element is read from the profile.
    applyRateAndChannels(profile, 44100, number(xml, "Channels", 2));
    profile.stationName = toStdString(streamName);
    profile.description = toStdString(entry(xml, {"StreamDesc"}));
    profile.genre = toStdString(entry(xml, {"StreamGenre"}));
    profile.homepage = toStdString(entry(xml, {"StreamWebsite"}));
    // Only the exact text "1" makes the stream public; "true" or "yes" do not.
    profile.isPublic = entry(xml, {"StreamPublic"}) == u"1";
    // This is called once the type and format are final.
    forceMp3ForShoutcast(profile, result.notes);
    server.password = toStdString(entry(xml, {"Password"}));
    // The keyring note is added only when no password came with the profile.
    if (server.password.empty() && entry(xml, {"SecureCredentialsStorage", "SecureCredentials"}) == u"1")
        result.notes.append(
            QCoreApplication::translate(
                "SettingsImport",
                "%1: Mixxx keeps the password in the system keyring; fill it in under Servers.")
                .arg(label));
    if (!xml.xmlError.isEmpty())
        result.notes.append(QCoreApplication::translate(
                                "SettingsImport",
                                "The profile is damaged (%1); only the settings before that point were read.")
                                .arg(xml.xmlError));
    result.servers.push_back(std::move(server));
    return result;
}

}  // namespace kestrelux::SettingsImport
