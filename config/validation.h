#pragma once

#include "config/recordingsettings.h"
#include "config/serverprofile.h"
#include "config/videosettings.h"
#include "engine/message.h"

#include <vector>

namespace kestrelux {

// Every check a server fails, in a fixed order: severity 0 blocks a start, 1 is a warning. The
// default video is the configuration's top-level one.
std::vector<Message> validateServer(const ServerProfile& server, const VideoSettings& defaultVideo);

// The checks of a switched-on recording (all severity 0); nothing for a switched-off one.
std::vector<Message> validateRecording(const RecordingSettings& recording);

}  // namespace kestrelux
