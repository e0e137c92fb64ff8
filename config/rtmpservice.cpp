/*
 * Holds the fixed table of RTMP services and matches hosts and addresses to its rows.
 * rtmpServiceForUrl cuts the host out of an address, and rtmpServiceForHost scans the rows in
 * order through hostMatchesDomain. The generic last row has an empty domain, which
 * hostMatchesDomain never matches, so that row is reached only as the fallback.
 */
#include "config/rtmpservice.h"

#include "engine/immortal.h"

namespace kestrelux {
namespace {

// These indices must follow the row order built in rtmpServices(); if the table is reordered
// without them, isMixcloudHost and defaultRtmpUrl read the wrong row.
constexpr size_t kMixcloudRow = 0;
constexpr size_t kYouTubeRow = 1;
constexpr size_t kTwitchRow = 2;

}  // namespace

std::string toLowerAscii(std::string text)
{
    // Only the bytes 'A'..'Z' change; bytes of non-ASCII characters stay as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool hostMatchesDomain(const std::string& host, const std::string& domain)
{
    // An empty domain would match every host through ends_with. Refusing it keeps the generic row
    // from matching inside the loop.
    if (domain.empty()) return false;
    const std::string lower = toLowerAscii(host);
    if (lower == domain) return true;
    // The byte before the suffix must be a dot. "a.rtmps.youtube.com" matches "youtube.com", but
    // "notyoutube.com" does not because the byte before the suffix is 't'. Only the host is
    // lowered, so the domain must already be lower case.
    return lower.size() > domain.size() && lower.ends_with(domain) &&
           lower[lower.size() - domain.size() - 1] == '.';
}

const std::vector<RtmpService>& rtmpServices()
{
    // Ingest addresses as the services publish them for encoders.
    // Never destroyed: threads that may outlive main look services up.
    static Immortal<const std::vector<RtmpService>> table([] {
        return std::vector<RtmpService>{
            {"mixcloud.com", "Mixcloud Live", "rtmp://rtmp.mixcloud.com/broadcast", false, 320, 6000},
            {"youtube.com", "YouTube Live", "rtmps://a.rtmps.youtube.com/live2", true, 160, 51000},
            {"twitch.tv", "Twitch", "rtmp://live.twitch.tv/app", false, 160, 6000},
            {"", "RTMP server", "", false, 160, 51000},
        };
    });
    return table.get();
}

const RtmpService& rtmpServiceForHost(const std::string& host)
{
    for (const RtmpService& service : rtmpServices())
        if (hostMatchesDomain(host, service.domain)) return service;
    // back() is the generic row. Its empty domain never matches, so every unmatched host, the
    // empty one included, ends here.
    return rtmpServices().back();
}

const RtmpService& rtmpServiceForUrl(const std::string& url)
{
    std::string host;
    const size_t scheme = url.find("://");
    if (url.size() > 2 && scheme != std::string::npos) {
        const size_t start = scheme + 3;
        const size_t end = url.find_first_of(":/?", start);
        host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return rtmpServiceForHost(host);
}

Message rtmpServiceName(const RtmpService& service)
{
    // Only the generic row's name goes through translation; the service rows' names are passed on
    // as plain text.
    if (service.domain.empty()) return Message(KX_MSG("RTMP server"));
    return Message::fromText(service.name);
}

bool isMixcloudHost(const std::string& host)
{
    return hostMatchesDomain(host, rtmpServices()[kMixcloudRow].domain);
}

bool isMixcloudUrl(const std::string& url)
{
    // Compares domains, not row addresses. The generic row's domain is empty and Mixcloud's is
    // not, so only a Mixcloud host gives true.
    return rtmpServiceForUrl(url).domain == rtmpServices()[kMixcloudRow].domain;
}

std::string defaultRtmpUrl(const std::string& service, const std::string& url)
{
    // "mixcloud" ignores the given address, while "youtube" and "twitch" use it whenever it is
    // non-empty.
    if (service == "mixcloud") return rtmpServices()[kMixcloudRow].defaultUrl;
    if (service == "youtube") return url.empty() ? rtmpServices()[kYouTubeRow].defaultUrl : url;
    if (service == "twitch") return url.empty() ? rtmpServices()[kTwitchRow].defaultUrl : url;
    return {};
}

}  // namespace kestrelux
