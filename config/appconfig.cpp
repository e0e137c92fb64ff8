#include "config/appconfig.h"

#include <algorithm>

namespace kestrelux {

void AppConfig::adoptVideoFromRtmpServers()
{
    const auto firstRtmp = std::find_if(servers.begin(), servers.end(),
                                        [](const ServerProfile& s) { return s.protocol == "rtmp"; });
    if (firstRtmp == servers.end()) return;
    video = firstRtmp->video;
    video.enabled = true;
    for (ServerProfile& server : servers)
        if (server.protocol == "rtmp") server.useDefaultVideo = sameVideoContent(server.video, video);
}

}  // namespace kestrelux
