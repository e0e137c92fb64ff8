/*
 * Checks a server profile and a recording's settings, and returns each problem as a Message in the
 * order the checks run. validateServer starts with the address check, then applies the format and
 * server-type rules. For RTMP it adds the service's format and video checks, and it ends with the
 * bitrate rules. A warning passes kWarning as the third argument to emplace_back; every other
 * message uses the default severity. One value can trip several checks, so a profile may collect
 * more than one message about the same field.
 */
#include "config/validation.h"

#include "config/rtmpservice.h"
#include "config/serverrules.h"

#include <algorithm>

namespace kestrelux {

namespace {

// Severity of a message that does not block a start; every other message keeps the Message
// default.
constexpr int kWarning = 1;
// Lowest video bitrate in kbit/s; the highest comes from the RTMP service.
constexpr unsigned kMinVideoKbps = 300;
constexpr unsigned kMinBitrateKbps = 8;
// Audio bitrate range for every format except FLAC, which skips this check.
constexpr unsigned kMaxBitrateKbps = 320;

// Bounds compared as unsigned numbers, so that a negative value lies above every maximum.
unsigned asUnsigned(int value)
{
    return static_cast<unsigned>(value);
}

bool startsWith(const std::string& text, const char* prefix)
{
    // rfind from position 0 can only match at the start, so this is a prefix test.
    return text.rfind(prefix, 0) == 0;
}

std::string joined(const std::vector<int>& list)
{
    // Builds a comma-separated message argument: {64, 96, 128} gives "64, 96, 128", and an empty
    // list gives an empty string.
    std::string text;
    for (const int value : list) {
        if (!text.empty()) text += ", ";
        text += std::to_string(value);
    }
    return text;
}

void validateAddress(const ServerProfile& server, std::vector<Message>& out)
{
    const std::string& url = server.url;
    const bool hasAt = url.find('@') != std::string::npos;
    // RTMP addresses get a scheme check; the @ test is separate, so one address can get both
    // messages.
    if (server.type == ServerType::Rtmp) {
        if (url.empty())
            out.emplace_back(KX_MSG("Enter the server address (rtmp:// or rtmps://)."));
        else if (!startsWith(url, "rtmp://") && !startsWith(url, "rtmps://"))
            out.emplace_back(KX_MSG("The server address must start with rtmp:// or rtmps://."));
        if (hasAt) out.emplace_back(KX_MSG("Do not put a user name or password in the address."));
        return;
    }
    // For other server types the empty and @ messages exclude each other, and no scheme is
    // required.
    if (url.empty())
        out.emplace_back(KX_MSG("Enter the server address."));
    else if (hasAt)
        out.emplace_back(
            KX_MSG("Do not put a user name or password in the address; there are separate fields for them."));
}

void validateVideo(const ServerProfile& server, const VideoSettings& defaultVideo, const RtmpService& service,
                   std::vector<Message>& out)
{
    // Video is checked when the service requires it or the server has video switched on.
    if (!service.needsVideo && !server.video.enabled) return;
    // The values may come from the default video, so the messages then point to Settings > Video,
    // where the user changes them.
    const VideoSettings video = effectiveVideoSettings(server, defaultVideo);
    const unsigned bitrate = asUnsigned(video.videoBitrateKbps);
    // Example: 250 kbit/s is below 300 and is reported with the arguments "300" and the service's
    // maximum; a negative value fails the upper bound through asUnsigned.
    if (bitrate < kMinVideoKbps || bitrate > asUnsigned(service.maxVideoKbps)) {
        std::vector<Message::Arg> args{std::to_string(kMinVideoKbps), std::to_string(service.maxVideoKbps)};
        if (server.useDefaultVideo)
            out.emplace_back(KX_MSG("Choose a video bitrate between %1 and %2 kbit/s (Settings > Video)."),
                             std::move(args));
        else
            out.emplace_back(KX_MSG("Choose a video bitrate between %1 and %2 kbit/s."), std::move(args));
    }
    if (video.background == "image" && video.imagePath.empty()) {
        if (server.useDefaultVideo)
            out.emplace_back(
                KX_MSG("Choose an image for the video, or use the now playing card (Settings > Video)."));
        else
            out.emplace_back(KX_MSG("Choose an image for the video, or use the now playing card."));
    }
}

}  // namespace

std::vector<Message> validateServer(const ServerProfile& server, const VideoSettings& defaultVideo)
{
    std::vector<Message> out;
    const ServerType type = server.type;
    const std::string& format = server.format;
    const bool rtmp = type == ServerType::Rtmp;
    const bool shoutcast2 = type == ServerType::Shoutcast2;

    validateAddress(server, out);
    // Any name outside these five lowercase spellings is refused, including upper-case ones.
    if (format != "mp3" && format != "opus" && format != "vorbis" && format != "flac" && format != "aac")
        out.emplace_back(KX_MSG("Unknown format."));
    // Skipped for an empty address, which validateAddress already reports.
    if (type == ServerType::Icecast2 && !server.url.empty() && !hasMountPath(server.url))
        out.emplace_back(KX_MSG("Add a mount point to the address, for example http://server:8000/live.mp3. "
                                "Without one, listeners get the Icecast status page instead of the stream."));
    if (type == ServerType::Unknown)
        out.emplace_back(KX_MSG("Unknown server type."));
    if (type == ServerType::Shoutcast1 && format != "mp3")
        out.emplace_back(KX_MSG("A Shoutcast 1 server only carries MP3. Choose mp3 as the format, or pick "
                                "Shoutcast 2 if your host has that."));
    if (shoutcast2 && format == "aac")
        out.emplace_back(KX_MSG("AAC on a Shoutcast 2 server often does not work: the Shoutcast directory "
                                "cannot list it and DNAS 2.6 has a bug with it. MP3 is the safe choice."),
                         std::vector<Message::Arg>{}, kWarning);
    if (shoutcast2 && (format == "opus" || format == "vorbis"))
        out.emplace_back(KX_MSG("A Shoutcast 2 server accepts this format, but not every player can handle "
                                "it. MP3 plays everywhere; for a low bitrate an Icecast server is the safer "
                                "choice."),
                         std::vector<Message::Arg>{}, kWarning);
    // Applies to both Shoutcast types; 0 and 1000 both fail.
    if (isShoutcastType(type) && (server.shoutcastStreamId < 1 || server.shoutcastStreamId > 999))
        out.emplace_back(KX_MSG("The Shoutcast stream ID must be between 1 and 999."));
    if (rtmp) {
        // The service is chosen from the address, and its name fills %1 in the message below.
        const RtmpService& service = rtmpServiceForUrl(server.url);
        if (format != "aac")
            out.emplace_back(KX_MSG("%1 uses AAC. Choose aac as the format."),
                             std::vector<Message::Arg>{rtmpServiceName(service)});
        validateVideo(server, defaultVideo, service, out);
    }
    if (format == "aac") {
        // The allowed list depends on the channel count; channels == 1 picks the mono wording, and
        // any other value picks the stereo wording.
        const std::vector<int>& allowed = aacBitrates(server.channels);
        if (std::find(allowed.begin(), allowed.end(), server.bitrateKbps) == allowed.end()) {
            std::vector<Message::Arg> args{joined(allowed)};
            if (server.channels == 1)
                out.emplace_back(KX_MSG("Choose one of the AAC bitrates for mono: %1 kbit/s."),
                                 std::move(args));
            else
                out.emplace_back(KX_MSG("Choose one of the AAC bitrates for stereo: %1 kbit/s."),
                                 std::move(args));
        }
    }
    // An AAC bitrate outside its list can also fail this range check, which gives two messages.
    const unsigned bitrate = asUnsigned(server.bitrateKbps);
    if (format != "flac" && (bitrate < kMinBitrateKbps || bitrate > kMaxBitrateKbps))
        out.emplace_back(KX_MSG("Choose a bitrate between 8 and 320 kbit/s."));
    // FLAC is only warned about here, never blocked.
    if (format == "flac")
        out.emplace_back(KX_MSG("FLAC is too heavy for most listeners and many servers will not relay it. "
                                "Use it for recordings instead."),
                         std::vector<Message::Arg>{}, kWarning);
    return out;
}

std::vector<Message> validateRecording(const RecordingSettings& recording)
{
    std::vector<Message> out;
    // A switched-off recording returns an empty list without reading any other field.
    if (!recording.enabled) return out;
    if (recording.directory.empty()) out.emplace_back(KX_MSG("Choose a folder for recordings."));
    if (recording.pattern.empty()) out.emplace_back(KX_MSG("Enter a file name pattern."));
    if (!isKnownFormat(recording.format)) out.emplace_back(KX_MSG("Unknown recording format."));
    // Zero passes; only negative intervals are refused.
    if (recording.splitMinutes < 0) out.emplace_back(KX_MSG("The split interval cannot be negative."));
    return out;
}

}  // namespace kestrelux
