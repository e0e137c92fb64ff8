/*
 * Tests how a streaming service is found from a host or a URL. Host matching ignores case and
 * needs the whole domain or a sub-domain of it. URL lookup reads the host after "://" and stops at
 * a port, path or query. Every miss returns one shared generic row. The tests also fix the shape
 * of the service table and how old service words choose a default ingest address.
 */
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
    // Two different unknown hosts must return a reference to the same object, so the fallback is
    // one table row and not a new value built for each call.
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

TEST(RtmpService, ServiceForUrl)
{
    const std::pair<const char*, const char*> cases[] = {
        {"rtmp://rtmp.mixcloud.com/broadcast", "Mixcloud Live"},
        {"rtmps://a.rtmps.YouTube.com:443/live2", "YouTube Live"},
        {"rtmp://live-fra.twitch.tv/app", "Twitch"},
        {"rtmp://twitch.tv?key=1", "Twitch"},
        {"http://live.twitch.tv", "Twitch"},    // the scheme is not checked
        {"live.twitch.tv/app", "RTMP server"},  // without "://" there is no host
        {"rtmp://notyoutube.com/live2", "RTMP server"},
        {"rtmp://127.0.0.1:1935/live", "RTMP server"},
        {"://", "RTMP server"},
        {"", "RTMP server"},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(rtmpServiceForUrl(url).name, name) << url;
}

TEST(RtmpService, TableRows)
{
    const std::vector<RtmpService>& rows = rtmpServices();
    // The first three rows are named services and the last is the generic row, which has an empty
    // domain and so is skipped by the loop below.
    ASSERT_EQ(rows.size(), 4u);
    for (const RtmpService& row : rows) {
        if (row.domain.empty()) continue;
        // Every service's own ingest address leads back to its row.
        EXPECT_EQ(&rtmpServiceForUrl(row.defaultUrl), &row) << row.name;
    }
    EXPECT_TRUE(rows[0].defaultUrl.starts_with("rtmp://"));
    EXPECT_TRUE(rows[1].defaultUrl.starts_with("rtmps://"));
    EXPECT_TRUE(rows[2].defaultUrl.starts_with("rtmp://"));
    EXPECT_EQ(rows[0].audioKbps, 320);
    EXPECT_TRUE(rows[1].needsVideo);
    EXPECT_EQ(rows.back().name, "RTMP server");
    EXPECT_TRUE(rows.back().defaultUrl.empty());
    // The generic row has no ingest address of its own but still carries a video bitrate limit.
    EXPECT_EQ(rows.back().maxVideoKbps, 51000);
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
    EXPECT_TRUE(mixcloud.starts_with("rtmp://") &&
                isMixcloudHost(mixcloud.substr(7, mixcloud.find('/', 7) - 7)));
    EXPECT_TRUE(youtube.starts_with("rtmps://")) << youtube;
    EXPECT_TRUE(twitch.starts_with("rtmp://")) << twitch;
    // Mixcloud always gets its own default address, while YouTube and Twitch keep a given address.
    // Unknown words, and known words in another case such as "Twitch", give an empty string.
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
