#pragma once

#include <string>

namespace kestrelux {

// The video picture of an RTMP server (config.json "video", also per server).
struct VideoSettings {
    // In a server's own record: the server sends video, also when it uses the default video.
    bool enabled = true;
    std::string background = "nowplaying";  // "nowplaying" (the card) or "image"
    std::string imagePath;
    std::string logoPath;
    std::string title;   // empty = the station name
    std::string slogan;  // empty = the station slogan
    bool equalizer = true;
    int videoBitrateKbps = 2500;

    bool operator==(const VideoSettings&) const = default;
};

// Whether both draw the same picture; `enabled` is each server's own switch and is not compared.
inline bool sameVideoContent(const VideoSettings& a, const VideoSettings& b)
{
    return a.background == b.background && a.imagePath == b.imagePath && a.logoPath == b.logoPath &&
           a.title == b.title && a.slogan == b.slogan && a.equalizer == b.equalizer &&
           a.videoBitrateKbps == b.videoBitrateKbps;
}

}  // namespace kestrelux
