#pragma once

#include <string>

namespace kestrelux {

// One row of the read-only table of RTMP services, alive for the whole run.
struct RtmpService {
    std::string domain;  // lower case; empty in the last, generic row
    std::string name;    // display name, also the RTMP sink's type name
};

// The first row whose domain is the host (any letter case) or a dot-separated suffix of it; the
// generic "RTMP server" row when none is. Never fails; may be called from any thread.
const RtmpService& rtmpServiceForHost(const std::string& host);

// Whether the host is Mixcloud's domain or one of its sub-domains.
bool isMixcloudHost(const std::string& host);

}  // namespace kestrelux
