/*
 * Checks readObs on service.json fixtures and inline JSON. Expected servers are built with rtmp(),
 * and known service addresses come from the rtmpServices() table through ingestOf, so the
 * expectations follow that table instead of fixing addresses. An accepted input must give one RTMP
 * server that uses the default video, with the video note last among its notes. A refused input
 * must give an exact error and no servers.
 */
#include "config/rtmpservice.h"
#include "import/settingsimport.h"
#include "tests/import/importfixtures.h"

#include <gtest/gtest.h>

namespace kestrelux::SettingsImport {
namespace {

using qwtest::expectServer;
using qwtest::importFixture;
using qwtest::notesOf;
using qwtest::ServerFields;

// The note every accepted import ends with, since the video is never taken over.
const char* const kVideoNote =
    "Video: Quillonwave sends its own video (Settings > Video), not your OBS scenes.";

// Returns the default URL of the row with this exact name in rtmpServices(); an unknown name
// records a test failure and returns an empty string.
std::string ingestOf(const char* serviceName)
{
    for (const RtmpService& row : rtmpServices())
        if (row.name == serviceName) return row.defaultUrl;
    ADD_FAILURE() << serviceName;
    return {};
}

// Builds the expected fields common to these imports, namely the RTMP type, user name "source" and
// AAC format; name, URL, bitrate and stream key vary per case.
ServerFields rtmp(const char* name, std::string url, int kbps, const char* key)
{
    ServerFields f;
    f.name = name;
    f.type = ServerType::Rtmp;
    f.url = std::move(url);
    f.username = "source";
    f.format = "aac";
    f.bitrateKbps = kbps;
    f.streamKey = key;
    return f;
}

TEST(ObsReader, ServicesAsObsWroteThem)
{
    struct Case {
        const char* file;
        ServerFields server;
        std::vector<std::string> notes;
    };
    // The "Mixcloud" service is matched to the table row named "Mixcloud Live" and gets 320 kbps;
    // the other services get 160.
    const Case cases[] = {
        // "auto": OBS picks a Twitch ingest itself
        {"obs/twitch-service.json",
         rtmp("Twitch", ingestOf("Twitch"), 160, "live_123456789_AbCdEfGhIjKlMnOpQrStUvWxYz"),
         {kVideoNote}},
        {"obs/youtube-service.json",
         rtmp("YouTube - RTMPS", "rtmps://a.rtmps.youtube.com:443/live2", 160, "abcd-efgh-ijkl-mnop-qrst"),
         {kVideoNote}},
        {"obs/custom-auth-service.json",
         rtmp("RTMP server", "rtmp://live.example.org:1935/app", 160, "custom-key-42"),
         {": OBS logs in with a user name and password; Quillonwave only sends the stream key.", kVideoNote}},
        {"obs/mixcloud-service.json",
         rtmp("Mixcloud", ingestOf("Mixcloud Live"), 320, "mixcloud-key-7"),
         {kVideoNote}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Result result = readObs(importFixture(c.file));
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(result.program, "OBS Studio");
        ASSERT_EQ(result.servers.size(), 1u);
        expectServer(result.servers[0], c.server);
        // Checked separately because ServerFields does not hold it; it must be set on every
        // import.
        EXPECT_TRUE(result.servers[0].profile.useDefaultVideo);
        EXPECT_EQ(notesOf(result), c.notes);
    }
}

TEST(ObsReader, ServiceRows)
{
    struct Case {
        const char* json;
        const char* name;
        std::string url;
        int kbps;
        std::vector<std::string> notes;
    };
    // A known service such as Mixcloud replaces the server given in the file with the table's
    // default. "auto" on the unlisted "Twitch to YouTube" still gets the Twitch ingest. A given
    // address is trimmed, and a key of only spaces counts as missing, which adds its note before
    // the video note. An unlisted service such as Restream.io keeps its address. A custom server
    // is kept as written but gets 320 kbps on the Mixcloud host. A use_auth that is the string
    // "yes" adds no authentication note.
    const Case cases[] = {
        {R"({"type":"rtmp_common","settings":{"service":"Mixcloud","server":"rtmp://elsewhere.example/x","key":"k"}})",
         "Mixcloud",
         ingestOf("Mixcloud Live"),
         320,
         {kVideoNote}},
        {R"({"type":"rtmp_common","settings":{"service":"Twitch to YouTube","server":"auto","key":"k"}})",
         "Twitch to YouTube",
         ingestOf("Twitch"),
         160,
         {kVideoNote}},
        {R"({"type":"rtmp_common","settings":{"service":"Twitch","server":" rtmp://live-fra.twitch.tv/app ","key":" "}})",
         "Twitch",
         "rtmp://live-fra.twitch.tv/app",
         160,
         {"Twitch: OBS has no stream key saved; fill it in under Servers.", kVideoNote}},
        {R"({"type":"rtmp_common","settings":{"service":"Restream.io","server":"rtmp://live.restream.io/live","key":"k"}})",
         "Restream.io",
         "rtmp://live.restream.io/live",
         160,
         {kVideoNote}},
        // a custom server is taken as it stands, even on a service's host
        {R"({"type":"rtmp_custom","settings":{"server":"rtmp://rtmp.mixcloud.com/custom","key":"k","use_auth":false}})",
         "RTMP server",
         "rtmp://rtmp.mixcloud.com/custom",
         320,
         {kVideoNote}},
        {R"({"type":"rtmp_custom","settings":{"server":"rtmp://x/app","key":"k","use_auth":"yes"}})",
         "RTMP server",
         "rtmp://x/app",
         160,
         {kVideoNote}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Result result = readObs(c.json);
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        ASSERT_EQ(result.servers.size(), 1u);
        EXPECT_EQ(result.servers[0].profile.name, c.name);
        EXPECT_EQ(result.servers[0].profile.url, c.url);
        EXPECT_EQ(result.servers[0].profile.bitrateKbps, c.kbps);
        EXPECT_EQ(notesOf(result), c.notes);
    }
}

TEST(ObsReader, Refusals)
{
    // rtmp_custom without a server, a non-RTMP type and the type written with capitals are all
    // refused by naming the type, so the type is matched case by case. A missing or non-string
    // type, a top-level array or broken JSON is not a service file at all. A common service whose
    // address is not RTMP, or that says "auto" with no known ingest, is refused with a request to
    // enter it by hand.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type":"rtmp_custom","settings":{}})",
         "OBS streams with \"rtmp_custom\" here; Quillonwave can only take over RTMP services."},
        {R"({"type":"whip_custom","settings":{"server":"https://whip.example/x"}})",
         "OBS streams with \"whip_custom\" here; Quillonwave can only take over RTMP services."},
        {R"({"type":"RTMP_custom","settings":{"server":"rtmp://x"}})",
         "OBS streams with \"RTMP_custom\" here; Quillonwave can only take over RTMP services."},
        {R"({"settings":{"server":"rtmp://x"}})", "This is not an OBS Studio service.json file."},
        {R"({"type":7,"settings":{"server":"rtmp://x"}})", "This is not an OBS Studio service.json file."},
        {"[1,2]", "This is not an OBS Studio service.json file."},
        {"{", "This is not an OBS Studio service.json file."},
        {R"({"type":"rtmp_common","settings":{"service":"YouTube - HLS","server":"https://a.upload.youtube.com/x"}})",
         "OBS uses the service \"YouTube - HLS\" without an RTMP address; enter it in Quillonwave as a "
         "server of type "
         "\"RTMP server\"."},
        {R"({"type":"rtmp_common","settings":{"service":"Some Service","server":"auto"}})",
         "OBS uses the service \"Some Service\" without an RTMP address; enter it in Quillonwave as a server "
         "of type "
         "\"RTMP server\"."},
    };
    for (const auto& [json, error] : cases) {
        const Result result = readObs(json);
        EXPECT_EQ(result.error.toStdString(), error) << json;
        // A refusal must not leave any partial server behind.
        EXPECT_TRUE(result.servers.empty()) << json;
    }
}

}  // namespace
}  // namespace kestrelux::SettingsImport
