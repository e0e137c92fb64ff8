#pragma once

#include "engine/message.h"

#include <string>
#include <vector>

namespace kestrelux {

// One row of the read-only table of RTMP services, alive for the whole run.
struct RtmpService {
    std::string domain;       // lower case; empty in the last, generic row
    std::string name;         // display name, also the RTMP sink's type name
    std::string defaultUrl;   // the service's ingest address; empty in the generic row
    bool needsVideo = false;  // the service refuses audio-only streams
    int audioKbps = 160;      // AAC bitrate proposed for a new server of the service
    int maxVideoKbps = 51000;
};

// The four rows: Mixcloud Live, YouTube Live, Twitch and the generic "RTMP server" last. Built once;
// may be read from any thread.
const std::vector<RtmpService>& rtmpServices();

// The first row whose domain is the host (any letter case) or a dot-separated suffix of it; the
// generic "RTMP server" row when none is. Never fails; may be called from any thread.
const RtmpService& rtmpServiceForHost(const std::string& host);

// The row of the host of an address ("rtmp://host:port/app"): the text after the first "://" up to
// ':', '/' or '?'. An address without "://" has no host and gets the generic row. The scheme is not
// checked.
const RtmpService& rtmpServiceForUrl(const std::string& url);

// The row's name for a message: the services' names as they are, the generic row's translated where
// it is shown.
Message rtmpServiceName(const RtmpService& service);

// Whether the host is Mixcloud's domain or one of its sub-domains.
bool isMixcloudHost(const std::string& host);

// Whether the address's service row is Mixcloud Live's.
bool isMixcloudUrl(const std::string& url);

// The host (any letter case) is the domain, or labels, a dot and the domain. Never for an empty domain.
bool hostMatchesDomain(const std::string& host, const std::string& domain);

// ASCII capitals to small letters; every other byte unchanged.
std::string toLowerAscii(std::string text);

// The ingest address for a service word of older configuration files: "mixcloud" always gives
// Mixcloud's, "youtube" and "twitch" the given address or else the service's; any other word gives
// an empty text.
std::string defaultRtmpUrl(const std::string& service, const std::string& url);

}  // namespace kestrelux
