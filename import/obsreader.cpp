/*
 * Turns a JSON service file of an RTMP streaming program into one RTMP server. readObs checks the
 * top-level type and settings object, and resolves a stored ingest choice to a real address
 * through the shared RTMP service table. It then fills the profile with AAC audio at the bitrate
 * that table gives for the address. Anything it cannot take over becomes an error, or a note
 * beside the imported server.
 */
#include "config/rtmpservice.h"
#include "import/importrules.h"
#include "import/settingsimport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrelux::SettingsImport {
namespace {

// Index of the service row whose stored address is always replaced by its default URL.
constexpr size_t kMixcloudRow = 0;

// The service row whose domain's first label ("twitch" of "twitch.tv") the OBS service name holds;
// the last such row when several do. Null when none does.
const RtmpService* serviceRowForName(const QString& service)
{
    const QString lower = service.toLower();
    const RtmpService* match = nullptr;
    for (const RtmpService& row : rtmpServices()) {
        if (row.domain.empty()) continue;
        // find returns npos for a domain without a dot, and substr then takes the whole domain.
        // Example: domain "example.tv" gives "example", which matches a service named "Example
        // Live".
        const QString label = toQString(row.domain.substr(0, row.domain.find('.')));
        // Later matches replace earlier ones, so the last matching row in the table wins.
        if (lower.contains(label)) match = &row;
    }
    return match;
}

}  // namespace

Result readObs(const QByteArray& data)
{
    Result result;
    result.program = QStringLiteral("OBS Studio");
    // Invalid JSON yields a null document whose object() is empty, so type is empty too and the
    // first error text is chosen.
    const QJsonDocument document = QJsonDocument::fromJson(data);
    const QJsonObject top = document.object();
    const QString type = top.value(QStringLiteral("type")).toString();
    const QJsonObject settings = top.value(QStringLiteral("settings")).toObject();
    // Any type starting with "rtmp" passes; every other non-empty type is named in the error.
    if (!document.isObject() || !type.startsWith(u"rtmp") || settings.isEmpty()) {
        result.error =
            type.isEmpty()
                ? QCoreApplication::translate("SettingsImport",
                                              "This is not an OBS Studio service.json file.")
                : QCoreApplication::translate(
                      "SettingsImport",
                      "OBS streams with \"%1\" here; Quillonwave can only take over RTMP services.")
                      .arg(type);
        return result;
    }
    const QString service = settings.value(QStringLiteral("service")).toString();
    QString address = settings.value(QStringLiteral("server")).toString().trimmed();
    const QString key = settings.value(QStringLiteral("key")).toString().trimmed();

    // OBS keeps "auto" or a server's label for its own choice of ingest; the service's address takes
    // its place. Mixcloud has one ingest only.
    if (type == u"rtmp_common") {
        if (const RtmpService* row = serviceRowForName(service)) {
            // For that row the stored address is dropped, so the test below always replaces it.
            if (row == &rtmpServices()[kMixcloudRow]) address.clear();
            // An address with a scheme is kept; "auto" or a server label has none and is replaced.
            if (!address.contains(u"://")) address = toQString(row->defaultUrl);
        }
    }

    ImportedServer server;
    ServerProfile& profile = server.profile;
    profile.type = ServerType::Rtmp;
    profile.name = service.isEmpty()
                       ? toStdString(QCoreApplication::translate("SettingsImport", "RTMP server"))
                       : toStdString(service);
    if (!address.startsWith(u"rtmp")) {
        result.error =
            QCoreApplication::translate("SettingsImport",
                                        "OBS uses the service \"%1\" without an RTMP address; enter it in "
                                        "Quillonwave as a server of type \"RTMP server\".")
                .arg(service);
        return result;
    }
    profile.url = toStdString(address);
    profile.format = "aac";
    // The bitrate comes from a lookup by the final URL, not by the service name.
    profile.bitrateKbps = rtmpServiceForUrl(profile.url).audioKbps;
    server.streamKey = toStdString(key);

    if (key.isEmpty())
        result.notes.append(
            QCoreApplication::translate("SettingsImport",
                                        "%1: OBS has no stream key saved; fill it in under Servers.")
                .arg(service));
    if (settings.value(QStringLiteral("use_auth")).toBool())
        result.notes.append(
            QCoreApplication::translate(
                "SettingsImport",
                "%1: OBS logs in with a user name and password; Quillonwave only sends the stream key.")
                .arg(service));
    result.notes.append(QCoreApplication::translate(
        "SettingsImport", "Video: Quillonwave sends its own video (Settings > Video), not your OBS scenes."));
    result.servers.push_back(std::move(server));
    return result;
}

}  // namespace kestrelux::SettingsImport
