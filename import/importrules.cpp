/*
 * Holds the conversions that every import reader shares: list splitting and counting, server
 * addresses, codec mapping with notes, sample rate and channel limits, and lenient reading of
 * numbers and keys from an IniDocument. Each helper keeps no state, and notes go to the list the
 * caller passes.
 */
#include "import/importrules.h"
#include "import/settingsimport.h"

#include "config/serverrules.h"

#include <QCoreApplication>
#include <QStringTokenizer>

#include <algorithm>

namespace kestrelux::SettingsImport {
namespace {

constexpr int kFallbackSampleRate = 44100;
constexpr int kMinBitrateKbps = 8;
// Bitrates outside 8 to 320 kbit/s are not taken, and the caller then keeps its default.
constexpr int kMaxBitrateKbps = 320;

}  // namespace

IniDocument parseIni(const QByteArray& data)
{
    return IniDocument(data);
}

QStringList splitList(const QString& text)
{
    QStringList parts;
    // Example: " A; ;B;" gives [A, B].
    for (QStringView part : QStringView(text).split(u';')) {
        const QStringView trimmed = part.trimmed();
        if (!trimmed.isEmpty()) parts.append(trimmed.toString());
    }
    return parts;
}

qsizetype listSize(const QString& text)
{
    qsizetype size = 0;
    // Counts with the same rule as splitList, using qTokenize views instead of making one string
    // per part.
    for (QStringView part : qTokenize(text, u';'))
        if (!part.trimmed().isEmpty()) ++size;
    return size;
}

QString tooManyServersText(qsizetype servers)
{
    return QCoreApplication::translate(
               "SettingsImport",
               "This file holds %1 servers; Quillonwave takes over at most %2 from one file.")
        .arg(servers)
        .arg(kMaxServers);
}

std::string serverUrl(const QString& host, int port, const QString& mount, bool withMount)
{
    QString path;
    if (withMount) {
        path = mount.trimmed();
        if (!path.isEmpty() && !path.startsWith(u'/')) path.prepend(u'/');
    }
    return toStdString(QStringLiteral("http://%1:%2%3").arg(host.trimmed()).arg(port).arg(path));
}

std::string importFormat(const QString& text, FormatUse use, const QString& label, QStringList& notes)
{
    const QString w = text.trimmed().toLower();
    // The checks run in order and the first match wins. A text that names FLAC is never taken as
    // Vorbis: "vorbis flac" gives flac for recording, and mp3 with a note for streaming.
    const bool flac = w.contains(u"flac");
    if (w.contains(u"mp3") || w.contains(u"lame")) return "mp3";
    if (w.contains(u"opus")) return "opus";
    if (flac && use == FormatUse::Recording) return "flac";
    if (!flac && (w == u"ogg" || w.contains(u"vorbis"))) return "vorbis";
    if (w.contains(u"aac")) {
        notes.append(QCoreApplication::translate(
                         "SettingsImport", "%1: AAC is not available in Quillonwave; MP3 is used instead.")
                         .arg(label));
        return "mp3";
    }
    if (flac) {
        notes.append(QCoreApplication::translate("SettingsImport",
                                                 "%1: FLAC is too heavy for streaming; MP3 is used instead.")
                         .arg(label));
        return "mp3";
    }
    // A server never streams WAV; it falls to the unknown-format rule below.
    if (w == u"wav" && use == FormatUse::Recording) {
        notes.append(QCoreApplication::translate(
                         "SettingsImport", "%1: WAV recordings become FLAC (same quality, smaller files).")
                         .arg(label));
        return "flac";
    }
    // An empty codec text gives mp3 without a note. Any other unmatched text, including "wav" for
    // streaming, is noted.
    if (w.isEmpty()) return "mp3";
    notes.append(
        QCoreApplication::translate("SettingsImport", "%1: unknown format \"%2\"; MP3 is used instead.")
            .arg(label, text));
    return "mp3";
}

void applyRateAndChannels(ServerProfile& profile, int sampleRate, int channels)
{
    // The rates offered for MP3 whatever the format: a stream settles its own rate when it starts
    // (Opus at 48000).
    const std::vector<int> rates = sampleRatesFor("mp3");
    // A rate missing from the MP3 list becomes 44100.
    const bool offered = std::find(rates.begin(), rates.end(), sampleRate) != rates.end();
    profile.sampleRate = offered ? sampleRate : kFallbackSampleRate;
    // Any channel count other than 1, such as 0 or 6, gives stereo.
    profile.channels = channels == 1 ? 1 : 2;
}

void forceMp3ForShoutcast(ServerProfile& profile, QStringList& notes)
{
    // Only a Shoutcast 1 profile with another format is changed and noted, so this must run after
    // the format is set.
    if (profile.type != ServerType::Shoutcast1 || profile.format == "mp3") return;
    notes.append(QCoreApplication::translate("SettingsImport",
                                             "%1: a Shoutcast 1 server only carries MP3; switched to MP3.")
                     .arg(toQString(profile.name)));
    profile.format = "mp3";
}

int wholeNumber(const QString& text)
{
    bool ok = false;
    // Base 10 only; "12abc", an empty text or a number past the range of int all give 0.
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

QString iniText(const IniDocument& ini, const QString& section, const QString& key, const QString& fallback)
{
    return ini.text(section, key).value_or(fallback);
}

int iniNumber(const IniDocument& ini, const QString& section, const QString& key, int fallback)
{
    const std::optional<QString> text = ini.text(section, key);
    // A value that is present but not numeric gives 0, not the fallback.
    return text ? wholeNumber(*text) : fallback;
}

bool isImportableBitrate(int kbps)
{
    return kbps >= kMinBitrateKbps && kbps <= kMaxBitrateKbps;
}

QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string toStdString(const QString& text)
{
    return text.toStdString();
}

}  // namespace kestrelux::SettingsImport
