#pragma once

#include "config/servertype.h"

#include <QString>

#include <optional>

namespace kestrelux::gui {

// Which rows of the server editor a server type shows. The station name row is always shown.
struct ServerTypeRows {
    bool hostAndPort = false;
    bool rtmpAddress = false;
    bool userAndMount = false;
    bool password = false;
    bool streamKey = false;
    bool security = false;  // the check box and the hint below it
    bool streamId = false;
    bool video = false;
    bool titles = false;
    bool cover = false;
    bool directoryDetails = false;  // genre, description, website, public directories
    bool formatChoice = false;      // Shoutcast 1 and RTMP force their format
    QString forcedFormat;           // empty: the user's choice
};

// The rows of a server type; Unknown is treated as Icecast 2.
ServerTypeRows serverTypeRows(ServerType type);

// The mount with its ".mp3", ".opus" or ".ogg" ending (tested in that order, letter case counts) made
// to fit the format; a mount with another ending comes back unchanged, trimmed.
QString mountForFormat(const QString& mount, const QString& format);

// "44.1 kHz", "22.05 kHz", "48 kHz" in the default locale.
QString sampleRateText(int hz);

// A channel or video link cut down to the name that the statistics service asks for.
QString normalizeStatsName(const QString& service, const QString& text);

// The statistics service that an RTMP address most likely belongs to: "mixcloud", "twitch",
// "youtube", or empty.
QString guessStatsService(const QString& rtmpAddress);

// A whole address typed or pasted into the host field, taken apart. Unset fields stay as they are.
struct SplitAddress {
    QString host;   // lower case
    int port = 0;   // the scheme's default when the address has none
    QString mount;  // empty: keep the field
    QString user;   // empty: keep the field
    std::optional<QString> password;
    bool secure = false;  // https or rtmps: tick encryption (never unticked here)
};

// Nothing when the text holds no "://", "/" or ":", or when it is no usable address.
std::optional<SplitAddress> splitServerAddress(const QString& text);

// The address stored for the host, port and mount fields (the host trimmed, the mount with its leading
// "/" or empty): "http://host:port/mount", or the host text as it stands when it is a whole address that
// the form could not take apart.
QString joinServerAddress(const QString& host, int port, const QString& mount);

// Whether one edit from `before` to `after` put more than one character in at once (a paste or a
// drop): typing inserts one character per edit.
bool insertedSeveralCharacters(const QString& before, const QString& after);

}  // namespace kestrelux::gui
