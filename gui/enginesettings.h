#pragma once

#include "config/appconfig.h"
#include "config/serverprofile.h"
#include "config/servertype.h"
#include "engine/message.h"
#include "engine/recorder.h"
#include "output/sinkconfig.h"
#include "output/streamoutput.h"

#include <string>

namespace kestrelux {
class ICredentialStore;
}

namespace kestrelux::gui {

// From saved settings to what the engine runs. Connect and the settings dialog's connection test both
// go through here, so that the test tries the login that Connect will make.

// The sink factory's code of a server type; an Unknown type is tried as Icecast 2.
int serverTypeCode(ServerType type);

// Encoder format code of a configuration format name: "opus", "vorbis", "flac", "aac", else MP3.
int encoderFormatCode(const std::string& format);

// The login to a server: its address, user and password, or for RTMP its address and stream key, the
// station name and the Shoutcast stream ID. typedSecret is a password or stream key the user typed but
// has not saved; when it is empty the stored one is read (passwords from `passwords`). False with the
// reason when the server's settings cannot make a connection.
bool serverLogin(const ServerProfile& server, const VideoSettings& defaultVideo,
                 const std::string& typedSecret, ICredentialStore& passwords, SinkConfig& sink,
                 Message& error);

// Everything one server's stream runs with. False with the reason when it cannot start.
bool streamOutputConfig(const ServerProfile& server, const AppConfig& config, ICredentialStore& credentials,
                        StreamOutput::Config& out, Message& error);

Recorder::Config recorderConfig(const AppConfig& config);

}  // namespace kestrelux::gui
