/*
 * Form rules kept apart from the widgets: which rows each server type shows, how a mount's ending
 * follows the format, how sample rates read, and how statistics names and services come from typed
 * text. It also splits a pasted server address into host, port, mount, user, password and
 * security, joins the fields back into one address, and tells a paste from typing. Each function
 * takes and returns plain values, so the editor's reactions call them and put the results into
 * their fields.
 */
#include "gui/settings/servereditorrules.h"

#include "config/rtmpservice.h"
#include "engine/message.h"
#include "output/serveraddress.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace kestrelux::gui {

namespace {

// What the statistics guess looks for in an RTMP address besides Mixcloud's own test.
constexpr const char* kTwitchDomain = "twitch.tv";
constexpr const char* kYouTubeDomain = "youtube.com";

}  // namespace

// RTMP returns early with only address, key, video and forced AAC. Every other type gets host and
// port, password, titles and directory details; Shoutcast 2 adds stream id, cover and a format
// choice, Shoutcast 1 adds stream id with forced MP3, and the rest add user, mount, security and a
// format choice.
ServerTypeRows serverTypeRows(ServerType type)
{
    ServerTypeRows rows;
    if (type == ServerType::Rtmp) {
        rows.rtmpAddress = true;
        rows.streamKey = true;
        rows.video = true;
        rows.forcedFormat = QStringLiteral("aac");
        return rows;
    }
    rows.hostAndPort = true;
    rows.password = true;
    rows.titles = true;
    rows.directoryDetails = true;
    if (type == ServerType::Shoutcast2) {
        rows.streamId = true;
        rows.cover = true;
        rows.formatChoice = true;
    } else if (type == ServerType::Shoutcast1) {
        rows.streamId = true;
        rows.forcedFormat = QStringLiteral("mp3");
    } else {
        rows.userAndMount = true;
        rows.security = true;
        rows.formatChoice = true;
    }
    return rows;
}

// Only a mount ending in ".mp3", ".opus" or ".ogg" (case-sensitive) is changed. Opus gives
// ".opus", Vorbis ".ogg" and any other format ".mp3", so "/live.ogg" with AAC becomes "/live.mp3";
// any other mount comes back merely trimmed.
QString mountForFormat(const QString& mount, const QString& format)
{
    const QString text = mount.trimmed();
    for (const QLatin1String ending :
         {QLatin1String(".mp3"), QLatin1String(".opus"), QLatin1String(".ogg")}) {
        if (!text.endsWith(ending, Qt::CaseSensitive)) continue;
        const QString wanted = format == QLatin1String("opus")     ? QStringLiteral(".opus")
                               : format == QLatin1String("vorbis") ? QStringLiteral(".ogg")
                                                                   : QStringLiteral(".mp3");
        return text.left(text.size() - ending.size()) + wanted;
    }
    return text;
}

QString sampleRateText(int hz)
{
    // Four significant digits in the user's locale: 44100 reads "44.1 kHz" and 48000 reads "48
    // kHz".
    return QStringLiteral("%1 kHz").arg(QLocale().toString(hz / 1000.0, 'g', 4));
}

QString normalizeStatsName(const QString& service, const QString& text)
{
    QString name = text.trimmed();
    if (name.isEmpty()) return name;
    // Keeps the last non-empty '/' part, so a pasted page address shrinks to its final segment.
    if (name.contains(QLatin1Char('/'))) {
        const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!parts.isEmpty()) name = parts.last();
    }
    if (service == QLatin1String("youtube")) {
        const qsizetype at = name.indexOf(QLatin1String("v="));
        // For YouTube, "watch?v=abc&t=1" gives "abc": the text after "v=" up to the first '&'.
        if (at >= 0) name = name.mid(at + 2).section(QLatin1Char('&'), 0, 0);
    } else if (service == QLatin1String("twitch")) {
        if (name.startsWith(QLatin1Char('@'))) name.remove(0, 1);
    }
    return name;
}

QString guessStatsService(const QString& rtmpAddress)
{
    const QString address = rtmpAddress.trimmed();
    // Mixcloud's own test runs first, then case-insensitive substring checks for the Twitch and
    // YouTube domains; no match gives an empty string.
    if (isMixcloudUrl(address.toStdString())) return QStringLiteral("mixcloud");
    if (address.contains(QLatin1String(kTwitchDomain), Qt::CaseInsensitive)) return QStringLiteral("twitch");
    if (address.contains(QLatin1String(kYouTubeDomain), Qt::CaseInsensitive))
        return QStringLiteral("youtube");
    return {};
}

std::optional<SplitAddress> splitServerAddress(const QString& text)
{
    // Text with no "://", '/' or ':' is taken as a bare host and not split.
    QString address = text.trimmed();
    if (!address.contains(QLatin1String("://")) && !address.contains(QLatin1Char('/')) &&
        !address.contains(QLatin1Char(':')))
        return std::nullopt;
    if (!address.contains(QLatin1String("://"))) address.prepend(QLatin1String("http://"));
    ServerAddress parsed;
    Message error;
    if (!parseServerAddress(address.toStdString(), parsed, error)) return std::nullopt;

    SplitAddress split;
    // The host is lowercased, a missing port takes the scheme's default, and a mount is kept only
    // when the path is longer than "/".
    split.host = QString::fromStdString(parsed.host).toLower();
    split.port = parsed.port != 0 ? parsed.port : parsed.defaultPort();
    if (parsed.path.size() > 1) split.mount = QString::fromStdString(parsed.path);
    split.user = QString::fromStdString(parsed.user);
    if (!parsed.password.empty()) split.password = QString::fromStdString(parsed.password);
    split.secure = parsed.scheme == "https" || parsed.scheme == "rtmps";
    return split;
}

QString joinServerAddress(const QString& host, int port, const QString& mount)
{
    const QString joined = QStringLiteral("http://%1:%2%3").arg(host, QString::number(port), mount);
    ServerAddress parsed;
    Message error;
    // The joined address is kept when it parses back to the same host, ignoring case.
    if (parseServerAddress(joined.toStdString(), parsed, error) &&
        QString::fromStdString(parsed.host).compare(host, Qt::CaseInsensitive) == 0)
        return joined;
    // The form shows an address it cannot split whole in the host field. With a port and a mount put
    // after it, it would be neither that address nor one that loads back into the same fields, and would
    // grow at every visit; the port and mount fields only belong to a host name.
    if (!parseServerAddress(host.toStdString(), parsed, error)) return host;
    return joined;
}

// Strips the longest common prefix, then the longest common suffix that does not overlap it, and
// counts what is left of the new text. "abc" to "abXYc" leaves 2 and gives true; one typed
// character or a deletion gives false.
bool insertedSeveralCharacters(const QString& before, const QString& after)
{
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < common && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return after.size() - prefix - suffix > 1;
}

}  // namespace kestrelux::gui
