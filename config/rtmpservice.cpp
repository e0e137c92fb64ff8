#include "config/rtmpservice.h"

#include <array>

namespace kestrelux {
namespace {

constexpr size_t kMixcloudRow = 0;
constexpr size_t kYouTubeRow = 1;
constexpr size_t kTwitchRow = 2;

const std::array<RtmpService, 4>& services()
{
    static const std::array<RtmpService, 4> table{{
        {"mixcloud.com", "Mixcloud Live", "rtmp://rtmp.mixcloud.com/broadcast"},
        {"youtube.com", "YouTube Live", "rtmps://a.rtmps.youtube.com/live2"},
        {"twitch.tv", "Twitch", "rtmp://live.twitch.tv/app"},
        {"", "RTMP server", ""},
    }};
    return table;
}

std::string toLowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool hostMatchesDomain(const std::string& host, const std::string& domain)
{
    if (domain.empty()) return false;
    const std::string lower = toLowerAscii(host);
    if (lower == domain) return true;
    return lower.size() > domain.size() && lower.ends_with(domain) &&
           lower[lower.size() - domain.size() - 1] == '.';
}

}  // namespace

const RtmpService& rtmpServiceForHost(const std::string& host)
{
    for (const RtmpService& service : services())
        if (hostMatchesDomain(host, service.domain)) return service;
    return services().back();
}

bool isMixcloudHost(const std::string& host)
{
    return hostMatchesDomain(host, services()[kMixcloudRow].domain);
}

std::string defaultRtmpUrl(const std::string& service, const std::string& url)
{
    if (service == "mixcloud") return services()[kMixcloudRow].defaultUrl;
    if (service == "youtube") return url.empty() ? services()[kYouTubeRow].defaultUrl : url;
    if (service == "twitch") return url.empty() ? services()[kTwitchRow].defaultUrl : url;
    return {};
}

}  // namespace kestrelux
