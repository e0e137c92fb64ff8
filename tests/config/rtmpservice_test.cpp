#include "config/rtmpservice.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

TEST(RtmpService, ServiceForHost)
{
    const std::pair<const char*, const char*> cases[] = {
        {"mixcloud.com", "Mixcloud Live"},
        {"rtmp.MIXCLOUD.com", "Mixcloud Live"},
        {"a.rtmps.youtube.com", "YouTube Live"},
        {"live.twitch.tv", "Twitch"},
        {"notyoutube.com", "RTMP server"},  // the letters alone are no sub-domain
        {"youtube.com.example.org", "RTMP server"},
        {"127.0.0.1", "RTMP server"},
        {"", "RTMP server"},
    };
    for (const auto& [host, name] : cases)
        EXPECT_EQ(rtmpServiceForHost(host).name, name) << host;
    EXPECT_TRUE(rtmpServiceForHost("").domain.empty());
    EXPECT_EQ(&rtmpServiceForHost("x"), &rtmpServiceForHost("y"));
}

TEST(RtmpService, MixcloudHost)
{
    const std::pair<const char*, bool> cases[] = {
        {"mixcloud.com", true},
        {"Rtmp.Mixcloud.Com", true},
        {"xmixcloud.com", false},
        {"youtube.com", false},
        {"", false},
    };
    for (const auto& [host, expected] : cases)
        EXPECT_EQ(isMixcloudHost(host), expected) << host;
}

TEST(RtmpService, DefaultUrlForLegacyServiceWords)
{
    const std::string given = "rtmp://example.org/app";
    struct Case {
        const char* service;
        std::string url;
        std::string expected;
    };
    const std::string mixcloud = defaultRtmpUrl("mixcloud", "");
    const std::string youtube = defaultRtmpUrl("youtube", "");
    const std::string twitch = defaultRtmpUrl("twitch", "");
    EXPECT_TRUE(mixcloud.starts_with("rtmp://") && isMixcloudHost(mixcloud.substr(7, mixcloud.find('/', 7) - 7)));
    EXPECT_TRUE(youtube.starts_with("rtmps://")) << youtube;
    EXPECT_TRUE(twitch.starts_with("rtmp://")) << twitch;
    const Case cases[] = {
        {"mixcloud", given, mixcloud},  // the given address does not count
        {"youtube", given, given},
        {"twitch", given, given},
        {"icecast2", given, ""},
        {"rtmp", "", ""},
        {"Twitch", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultRtmpUrl(c.service, c.url), c.expected) << c.service;
}

}  // namespace
}  // namespace kestrelux
