#pragma once

#include "config/serverprofile.h"
#include "config/stationdetails.h"
#include "config/videosettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrelux {

// The AAC bitrates (kbit/s) offered for a channel count: the mono list for exactly 1, else stereo.
const std::vector<int>& aacBitrates(std::uint16_t channels);

// The sample rates (Hz) offered for a stream format: Opus 48000 only, AAC 44100 and 48000, every other
// (also an unknown) format 22050, 32000, 44100 and 48000.
std::vector<int> sampleRatesFor(const std::string& format);

// The server's sample rate when its format offers it, else 44100 when offered, else the first offered.
int effectiveSampleRate(const ServerProfile& server);

// The formats a recording may use: "mp3", "opus", "vorbis", "flac".
bool isKnownFormat(const std::string& format);

// Whether an Icecast address names a mount: its path, without query and fragment, holds more than '/'.
bool hasMountPath(const std::string& url);

// Whether the program can count the server's listeners: every type but RTMP, and RTMP with a
// statistics service.
bool hasListenerCount(const ServerProfile& server);

// The server's own video, or the default one with the server's own on/off switch and, for RTMP, the
// bitrate capped at what the server's service accepts.
VideoSettings effectiveVideoSettings(const ServerProfile& server, const VideoSettings& defaults);

// The station's name, slogan, web site and tags become what the server announces.
void applyStationDetails(const StationDetails& station, ServerProfile& server);

}  // namespace kestrelux
