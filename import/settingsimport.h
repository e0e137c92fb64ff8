#pragma once

#include "config/processingsettings.h"
#include "config/recordingsettings.h"
#include "config/serverprofile.h"
#include "config/titlesourcesettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// Takes over the settings of other broadcasting programs. Stateless free functions: nothing here
// touches the configuration, writes a file or stores a secret. Reading runs on any thread; sources()
// on the GUI thread.
namespace kestrelux::SettingsImport {

// A file that holds more servers is refused: real ones hold a few dozen at most.
constexpr int kMaxServers = 100;

// One program that can be imported.
struct Source {
    QString program;      // not translated
    QString description;  // translated
    QString fileFilter;   // Qt filter syntax, translated
    QString startFolder;  // where the open-file dialog starts; for butt the settings file itself
};

// One server found in a file. The profile's id stays empty: the caller gives it one.
struct ImportedServer {
    ServerProfile profile;
    std::string password;   // UTF-8; empty when the file has none
    std::string streamKey;  // UTF-8; RTMP only
};

// What one import returns. A non-empty error means failure; the other fields are then to be ignored.
struct Result {
    QString program;  // the reader that handled the file; empty when it was not recognised
    std::vector<ImportedServer> servers;  // in file order
    std::optional<RecordingSettings> recording;
    std::optional<ProcessingSettings> processing;
    std::optional<TitleSourceSettings> titles;
    QStringList notes;  // translated remarks, in the order they arose
    QString error;      // translated
};

// The five programs, always in the same order; start folders are looked up anew on every call.
std::vector<Source> sources();

// Recognises the format of the data by its content and runs one reader. Never throws.
Result read(const QByteArray& data);

// The readers; only read() calls them.
Result readButt(const QByteArray& data);
Result readEdcast(const QByteArray& data);
Result readMixxx(const QByteArray& data);
Result readObs(const QByteArray& data);
Result readRocketBroadcaster(const QByteArray& data);

}  // namespace kestrelux::SettingsImport
