/*
 * Derives per-server choices from a ServerProfile and its format, address and type, using small
 * free functions without shared state. The offered-rate lists feed effectiveSampleRate, and the
 * video rule consults the RTMP service table to cap bitrates for RTMP servers.
 */
#include "config/serverrules.h"

#include "config/rtmpservice.h"

#include <algorithm>

namespace kestrelux {

namespace {

constexpr int kFallbackSampleRate = 44100;

bool contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

const std::vector<int>& aacBitrates(std::uint16_t channels)
{
    // The lists are built once; the returned references stay valid for the whole run.
    static const std::vector<int> mono{48, 64, 96, 128, 160, 192};
    static const std::vector<int> stereo{96, 128, 160, 192, 256, 320};
    // Any count other than exactly 1, including 0, gets the stereo list.
    return channels == 1 ? mono : stereo;
}

std::vector<int> sampleRatesFor(const std::string& format)
{
    // Unknown format words fall through to the widest list.
    if (format == "opus") return {48000};
    if (format == "aac") return {44100, 48000};
    return {22050, 32000, 44100, 48000};
}

int effectiveSampleRate(const ServerProfile& server)
{
    const std::vector<int> rates = sampleRatesFor(server.format);
    if (contains(rates, server.sampleRate)) return server.sampleRate;
    // Example: opus at 44100 is not offered, and 44100 is not in {48000}, so the result is 48000.
    // mp3 at 11025 gives 44100. No list here is empty, so front() always has an element.
    return contains(rates, kFallbackSampleRate) ? kFallbackSampleRate : rates.front();
}

// "aac" is absent here even though sampleRatesFor handles it.
bool isKnownFormat(const std::string& format)
{
    return format == "mp3" || format == "opus" || format == "vorbis" || format == "flac";
}

bool hasMountPath(const std::string& url)
{
    const size_t scheme = url.find("://");
    // Without a scheme, the search for the path starts at the beginning of the text.
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    if (start >= url.size()) return false;
    const size_t slash = url.find('/', start);
    if (slash == std::string::npos) return false;
    std::string path = url.substr(slash);
    path = path.substr(0, path.find_first_of("?#"));
    return path.find_first_not_of('/') != std::string::npos;
}

bool hasListenerCount(const ServerProfile& server)
{
    // Every non-RTMP type is true regardless of statsService.
    if (server.type != ServerType::Rtmp) return true;
    return server.statsService == "mixcloud" || server.statsService == "twitch" ||
           server.statsService == "youtube";
}

VideoSettings effectiveVideoSettings(const ServerProfile& server, const VideoSettings& defaults)
{
    // A server's own video is returned whole, without the RTMP bitrate cap.
    if (!server.useDefaultVideo) return server.video;
    VideoSettings result = defaults;
    // The on/off switch always comes from the server, even when the other defaults apply.
    result.enabled = server.video.enabled;
    if (server.type == ServerType::Rtmp) {
        // A negative bitrate is left as it is for validation to refuse; as a huge unsigned number it
        // would pass as the service's maximum.
        const int cap = rtmpServiceForUrl(server.url).maxVideoKbps;
        // Example: a default of 8000 kbit/s becomes 6000 for a Twitch address, while a YouTube
        // address allows up to 51000.
        if (result.videoBitrateKbps > cap) result.videoBitrateKbps = cap;
    }
    return result;
}

void applyStationDetails(const StationDetails& station, ServerProfile& server)
{
    // All four fields are overwritten unconditionally, empty values included.
    server.stationName = station.name;
    server.description = station.slogan;
    server.homepage = station.website;
    server.genre = station.tags;
}

}  // namespace kestrelux
