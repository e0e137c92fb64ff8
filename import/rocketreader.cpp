/*
 * Reads a JSON settings file holding a "streams" array and imports each entry as a server. For
 * each stream it checks the numeric protocol and maps it to a server type and TLS, builds the URL,
 * and fills the account, directory and encoder fields. A stream whose protocol is unknown is
 * skipped with a note. A list that is too long refuses the whole file, and a file that yields no
 * server becomes an error even when notes explain why.
 */
#include "import/importrules.h"
#include "import/settingsimport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace kestrelux::SettingsImport {
namespace {

// A JSON number that is a whole number within int's range; `fallback` for anything else.
int wholeJsonNumber(const QJsonValue& value, int fallback)
{
    // Example: 128 and 128.0 give 128, while 128.5, "128", true or null give the fallback. An
    // infinity passes the floor test but fails the range test.
    if (!value.isDouble()) return fallback;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(number);
}

QString jsonText(const QJsonObject& object, const char* key)
{
    // A missing or non-string value gives an empty QString.
    return object.value(QLatin1String(key)).toString();
}

}  // namespace

Result readRocketBroadcaster(const QByteArray& data)
{
    Result result;
    result.program = QStringLiteral("Rocket Broadcaster");
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // This lookup works on any document: object() of a non-object is empty, so streams is then
    // undefined and fails isArray.
    const QJsonValue streams = document.object().value(QStringLiteral("streams"));
    if (!document.isObject() || !streams.isArray()) {
        result.error =
            QCoreApplication::translate("SettingsImport", "This is not a Rocket Broadcaster settings file.");
        return result;
    }
    const QJsonArray list = streams.toArray();
    // The limit is checked before any stream is read, so an oversized list imports nothing.
    if (list.size() > kMaxServers) {
        result.error = tooManyServersText(list.size());
        return result;
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject stream = list.at(i).toObject();
        QString name = jsonText(stream, "servername").trimmed();
        // Default names are numbered from 1 by position in the array, counting skipped streams
        // too.
        if (name.isEmpty()) name = QCoreApplication::translate("SettingsImport", "Stream %1").arg(i + 1);
        // 0 Icecast, 1 Icecast over TLS, 2 and 3 Shoutcast 1, 4 Shoutcast 2
        const int protocol = wholeJsonNumber(stream.value(QStringLiteral("protocol")), 0);
        if (protocol < 0 || protocol > 4) {
            result.notes.append(
                QCoreApplication::translate("SettingsImport",
                                            "\"%1\" uses a server type Quillonwave does not know; skipped.")
                    .arg(name));
            continue;
        }
        // From here protocol is 0 to 4: 0 and 1 map to Icecast2, 4 to Shoutcast2, and 2 and 3 to
        // Shoutcast1.
        const bool icecast = protocol <= 1;
        ImportedServer server;
        ServerProfile& profile = server.profile;
        profile.name = toStdString(name);
        profile.stationName = profile.name;
        profile.type = icecast         ? ServerType::Icecast2
                       : protocol == 4 ? ServerType::Shoutcast2
                                       : ServerType::Shoutcast1;
        profile.useTls = protocol == 1;
        profile.url = serverUrl(jsonText(stream, "hostname"),
                                wholeJsonNumber(stream.value(QStringLiteral("port")), 8000),
                                jsonText(stream, "mountpoint"), icecast);
        const QString user = jsonText(stream, "username");
        profile.username = user.isEmpty() ? "source" : toStdString(user);
        const int streamId = wholeJsonNumber(stream.value(QStringLiteral("streamid")), 1);
        // A missing id reads as 1, and 0 or any negative id is also raised to 1.
        profile.shoutcastStreamId = streamId < 2 ? 1 : streamId;
        profile.genre = toStdString(jsonText(stream, "genre"));
        profile.description = toStdString(jsonText(stream, "description"));
        profile.homepage = toStdString(jsonText(stream, "url"));
        // A stream without a "private" value counts as public.
        profile.isPublic = !stream.value(QStringLiteral("private")).toBool(false);
        const QJsonObject encoder = stream.value(QStringLiteral("audioencoder")).toObject();
        profile.format = importFormat(jsonText(encoder, "codec"), FormatUse::Streaming, name, result.notes);
        const int bitrate = wholeJsonNumber(encoder.value(QStringLiteral("bitrate")), 128);
        if (isImportableBitrate(bitrate)) profile.bitrateKbps = bitrate;
        // This runs after this stream's type and format are set.
        forceMp3ForShoutcast(profile, result.notes);
        server.password = toStdString(jsonText(stream, "password"));
        result.servers.push_back(std::move(server));
    }
    // Only the first entry of "bdsp" is looked at. A missing array, or a first entry without
    // program_name, adds no note.
    const QJsonArray dsp = document.object().value(QStringLiteral("bdsp")).toArray();
    const QString processingName =
        dsp.isEmpty() ? QString() : jsonText(dsp.first().toObject(), "program_name");
    if (!processingName.isEmpty())
        result.notes.append(
            QCoreApplication::translate("SettingsImport",
                                        "Rocket's sound processing (\"%1\") is not copied; Quillonwave "
                                        "uses its own AGC (Normal). Adjust it in Settings > Sound.")
                .arg(processingName));
    // This is also reached when every stream was skipped; the skip notes stay in result.notes
    // alongside the error.
    if (result.servers.empty())
        result.error = QCoreApplication::translate("SettingsImport",
                                                   "No streams found in this Rocket Broadcaster file.");
    return result;
}

}  // namespace kestrelux::SettingsImport
