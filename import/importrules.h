#pragma once

#include "config/serverprofile.h"
#include "import/inidocument.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <string>

// Conversion rules shared by the readers of the settings import; private to the import.
namespace kestrelux::SettingsImport {

// Lenient INI reading (see IniDocument). Never fails.
IniDocument parseIni(const QByteArray& data);

// The parts between ';', trimmed, empty parts dropped.
QStringList splitList(const QString& text);
// How many parts splitList would give, without making them.
qsizetype listSize(const QString& text);

// Why a file with that many servers (more than kMaxServers) is refused; translated.
QString tooManyServersText(qsizetype servers);

// "http://host:port/mount" of an Icecast or Shoutcast server; the mount only when withMount is set.
std::string serverUrl(const QString& host, int port, const QString& mount, bool withMount);

enum class FormatUse { Streaming, Recording };

// "mp3", "opus", "vorbis" or "flac" for a foreign codec text; a note (with label as %1) when the
// codec is replaced.
std::string importFormat(const QString& text, FormatUse use, const QString& label, QStringList& notes);

// The sample rate when it is one offered for MP3 (else 44100); one channel or two.
void applyRateAndChannels(ServerProfile& profile, int sampleRate, int channels);

// A Shoutcast 1 server carries only MP3.
void forceMp3ForShoutcast(ServerProfile& profile, QStringList& notes);

// A whole decimal number; 0 for any other text.
int wholeNumber(const QString& text);

// The value of a key of a section; `fallback` when the key or the section is missing.
QString iniText(const IniDocument& ini, const QString& section, const QString& key,
                const QString& fallback = {});

// wholeNumber of a key's value; `fallback` when the key or the section is missing.
int iniNumber(const IniDocument& ini, const QString& section, const QString& key, int fallback);

// A bitrate in kbit/s is taken only from 8 to 320.
bool isImportableBitrate(int kbps);

QString toQString(const std::string& text);
std::string toStdString(const QString& text);

}  // namespace kestrelux::SettingsImport
