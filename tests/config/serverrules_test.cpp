/*
 * Checks the free rule functions around ServerProfile and the settings types. These cover host and
 * Mixcloud URL matching, AAC bitrate lists, how sample rates are coerced by format, format and
 * type words, mount paths and listener counts. They also cover processing presets, video settings
 * with per-service bitrate caps, video comparison, station details and how the recording split
 * mode is encoded. Each test walks a table and prints the failing row.
 */
#include "config/processingpreset.h"
#include "config/recordingsettings.h"
#include "config/rtmpservice.h"
#include "config/serverrules.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

// The type comes from parseServerType on the protocol word, so unknown words reach the rules as
// whatever that parse yields. The format defaults to "mp3".
ServerProfile server(const std::string& protocol, const std::string& url = {},
                     const std::string& format = "mp3")
{
    ServerProfile s;
    s.type = parseServerType(protocol);
    s.url = url;
    s.format = format;
    return s;
}

// Matching ignores case and succeeds when the host equals the domain or ends in "." plus the
// domain. "nottwitch.tv" fails because the character before the domain is not a dot, and an empty
// domain never matches.
TEST(ServerRules, HostMatchesDomain)
{
    struct Case {
        const char* host;
        const char* domain;
        bool matches;
    };
    const Case cases[] = {
        {"twitch.tv", "twitch.tv", true},
        {"LIVE.Twitch.TV", "twitch.tv", true},
        {"a.b.twitch.tv", "twitch.tv", true},
        {"nottwitch.tv", "twitch.tv", false},
        {".twitch.tv", "twitch.tv", true},  // an empty label before the dot still ends in ".domain"
        {"twitch.tv.evil.org", "twitch.tv", false},
        {"twitch.tv", "", false},
        {"", "", false},
        {"tv", "twitch.tv", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hostMatchesDomain(c.host, c.domain), c.matches) << c.host << " / " << c.domain;
    EXPECT_EQ(toLowerAscii("AbC-\xC3\x84Z09"), "abc-\xC3\x84z09");  // other bytes unchanged
}

// The host is whatever follows "://", compared up to the port: "MIXCLOUD.com:443" matches, while
// "mixcloud.com.example.org" is a different host.
TEST(ServerRules, MixcloudUrl)
{
    const std::pair<const char*, bool> cases[] = {
        {"rtmp://rtmp.mixcloud.com/broadcast", true},
        {"rtmps://MIXCLOUD.com:443/x", true},
        {"rtmp://mixcloud.com.example.org/live", false},
        {"mixcloud.com/broadcast", false},  // no "://": no host
        {"rtmp://live.twitch.tv/app", false},
        {"", false},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(isMixcloudUrl(url), expected) << url;
}

// Only one channel gets the mono list; every other count, including 0 and 65535, gets the stereo
// list.
TEST(ServerRules, AacBitratesByChannels)
{
    const std::vector<int> mono{48, 64, 96, 128, 160, 192};
    const std::vector<int> stereo{96, 128, 160, 192, 256, 320};
    EXPECT_EQ(aacBitrates(1), mono);
    for (const std::uint16_t channels : {0, 2, 3, 65535})
        EXPECT_EQ(aacBitrates(channels), stereo) << channels;
}

// Opus is always 48000. AAC keeps 44100 or 48000 and otherwise falls to 44100. MP3 keeps 22050 but
// 11025 falls to 44100. An unknown format or a rate of 0 gives 44100.
TEST(ServerRules, SampleRates)
{
    struct Case {
        const char* format;
        int sampleRate;
        int effective;
    };
    const Case cases[] = {
        {"opus", 44100, 48000},   {"opus", 48000, 48000},    {"aac", 48000, 48000},
        {"aac", 32000, 44100},    {"mp3", 11025, 44100},     {"mp3", 22050, 22050},
        {"vorbis", 32000, 32000}, {"unknown", 96000, 44100}, {"flac", 0, 44100},
    };
    for (const Case& c : cases) {
        ServerProfile s = server("icecast2", "", c.format);
        s.sampleRate = c.sampleRate;
        EXPECT_EQ(effectiveSampleRate(s), c.effective) << c.format << " " << c.sampleRate;
    }
    EXPECT_EQ(sampleRatesFor("opus"), std::vector<int>{48000});
    EXPECT_EQ(sampleRatesFor("aac"), (std::vector<int>{44100, 48000}));
    // "MP3" still yields the MP3 list, so this lookup ignores case, unlike isKnownFormat.
    EXPECT_EQ(sampleRatesFor("MP3"), (std::vector<int>{22050, 32000, 44100, 48000}));
}

// isKnownFormat accepts only the exact lowercase words listed and rejects "aac" even though AAC
// has sample-rate rules. The Shoutcast check holds only for the exact words "shoutcast" and
// "shoutcast2".
TEST(ServerRules, FormatAndTypeWords)
{
    for (const char* format : {"mp3", "opus", "vorbis", "flac"})
        EXPECT_TRUE(isKnownFormat(format)) << format;
    for (const char* format : {"aac", "MP3", "", "ogg"})
        EXPECT_FALSE(isKnownFormat(format)) << format;
    for (const char* type : {"shoutcast", "shoutcast2"})
        EXPECT_TRUE(isShoutcastType(parseServerType(type))) << type;
    for (const char* type : {"icecast2", "rtmp", "Shoutcast", "shoutcast1", ""})
        EXPECT_FALSE(isShoutcastType(parseServerType(type))) << type;
}

// A mount path needs at least one character other than '/' after the host, before any '?' or '#'.
// The scheme is optional, and a query after a real path still counts.
TEST(ServerRules, MountPath)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://host:8000/live.mp3", true},
        {"https://host/a/b", true},
        {"host:8000/live", true},
        {"http://host:8000/", false},
        {"http://host:8000//", false},
        {"http://host:8000", false},
        {"http://host:8000/?mount=live", false},
        {"http://host:8000/#live", false},
        {"http://host:8000/live?x=1", true},
        {"http://", false},
        {"", false},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(hasMountPath(url), expected) << url;
}

// Every non-RTMP type counts listeners, including the unrecognised "whatever". RTMP counts only
// with the stats service "mixcloud", "twitch" or "youtube", matched with case: "Twitch" fails.
TEST(ServerRules, ListenerCount)
{
    struct Case {
        const char* protocol;
        const char* statsService;
        bool counted;
    };
    const Case cases[] = {
        {"icecast2", "", true},      {"shoutcast", "", true},   {"shoutcast2", "", true},
        {"whatever", "", true},      {"rtmp", "", false},       {"rtmp", "mixcloud", true},
        {"rtmp", "twitch", true},    {"rtmp", "youtube", true}, {"rtmp", "Twitch", false},
        {"rtmp", "facebook", false},
    };
    for (const Case& c : cases) {
        ServerProfile s = server(c.protocol);
        s.statsService = c.statsService;
        EXPECT_EQ(hasListenerCount(s), c.counted) << c.protocol << " " << c.statsService;
    }
}

// Each row holds the values that differ between presets. The values all four share are checked
// inline: crossovers 200/3000 Hz, multiband thresholds, ratio and makeup, and a -1 dB limiter
// ceiling.
TEST(ServerRules, ProcessingPresets)
{
    struct Row {
        const char* name;
        int highPassHz;
        float levelerTargetDb, levelerMaxGainDb;
        bool multibandEnabled;
        float compressorThresholdDb, compressorRatio, compressorAttackMs, compressorReleaseMs,
            compressorMakeupDb;
    };
    const Row rows[] = {
        {"normal", 70, -18, 10, false, -18, 3, 10, 200, 2},
        {"light", 60, -20, 6, false, -16, 2, 20, 300, 1},
        {"loud", 80, -16, 12, false, -20, 4, 5, 150, 4},
        {"radio", 60, -18, 12, true, -12, 2, 20, 250, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ProcessingSettings p = processingPreset(r.name);
        EXPECT_EQ(p.preset, r.name);
        EXPECT_TRUE(p.highPassEnabled);
        EXPECT_EQ(p.highPassHz, r.highPassHz);
        EXPECT_TRUE(p.levelerEnabled);
        EXPECT_EQ(p.levelerTargetDb, r.levelerTargetDb);
        EXPECT_EQ(p.levelerMaxGainDb, r.levelerMaxGainDb);
        EXPECT_EQ(p.multibandEnabled, r.multibandEnabled);
        EXPECT_EQ(p.multibandLowMidHz, 200);
        EXPECT_EQ(p.multibandMidHighHz, 3000);
        EXPECT_EQ(p.multibandThresholdLowDb, -24.0f);
        EXPECT_EQ(p.multibandThresholdMidDb, -24.0f);
        EXPECT_EQ(p.multibandThresholdHighDb, -26.0f);
        EXPECT_EQ(p.multibandRatio, 3.0f);
        EXPECT_EQ(p.multibandMakeupDb, 3.0f);
        EXPECT_TRUE(p.compressorEnabled);
        EXPECT_EQ(p.compressorThresholdDb, r.compressorThresholdDb);
        EXPECT_EQ(p.compressorRatio, r.compressorRatio);
        EXPECT_EQ(p.compressorAttackMs, r.compressorAttackMs);
        EXPECT_EQ(p.compressorReleaseMs, r.compressorReleaseMs);
        EXPECT_EQ(p.compressorMakeupDb, r.compressorMakeupDb);
        EXPECT_TRUE(p.limiterEnabled);
        EXPECT_EQ(p.limiterCeilingDb, -1.0f);
    }
    EXPECT_EQ(processingPreset("normal"), ProcessingSettings());  // the defaults are "normal"
    // Names differing in case or by a trailing space, and unknown names, all fall back to
    // "normal", so matching is exact.
    for (const char* other : {"Loud", "custom", "", "RADIO", "light "})
        EXPECT_EQ(processingPreset(other), processingPreset("normal")) << other;
}

// With useDefaultVideo the content comes from the defaults, but enabled always follows the
// server's own switch. Only defaults on RTMP are capped: 6000 for Twitch, 51000 for other hosts,
// and Mixcloud's cap is at least 2500. A server's own bitrate (9000) and non-RTMP servers stay
// uncapped.
TEST(ServerRules, EffectiveVideoSettings)
{
    VideoSettings defaults;
    defaults.background = "image";
    defaults.imagePath = "/pictures/default.png";
    defaults.title = "Default";
    defaults.videoBitrateKbps = 8000;
    VideoSettings own;
    own.enabled = false;
    own.title = "Own";
    own.videoBitrateKbps = 9000;

    struct Case {
        const char* name;
        const char* protocol;
        const char* url;
        bool useDefault;
        bool ownEnabled;
        int defaultKbps;
        const char* title;
        bool enabled;
        int kbps;
    };
    const Case cases[] = {
        {"own video, not capped", "rtmp", "rtmp://live.twitch.tv/app", false, false, 8000, "Own", false,
         9000},
        {"default capped for Twitch", "rtmp", "rtmp://live.twitch.tv/app", true, true, 8000, "Default", true,
         6000},
        {"default, own switch off", "rtmp", "rtmp://live.twitch.tv/app", true, false, 8000, "Default", false,
         6000},
        {"default under the cap", "rtmp", "rtmp://rtmp.mixcloud.com/b", true, true, 2500, "Default", true,
         2500},
        {"generic server cap", "rtmp", "rtmp://127.0.0.1/live", true, true, 60000, "Default", true, 51000},
        {"not RTMP: no cap", "icecast2", "http://twitch.tv/x", true, true, 60000, "Default", true, 60000},
        // left negative for validation to refuse, not turned into the service's maximum
        {"negative stays", "rtmp", "rtmp://live.twitch.tv/app", true, true, -1, "Default", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProfile s = server(c.protocol, c.url, "aac");
        s.useDefaultVideo = c.useDefault;
        s.video = own;
        s.video.enabled = c.ownEnabled;
        // defaults is shared across rows, so its bitrate is reset on every pass.
        defaults.videoBitrateKbps = c.defaultKbps;
        const VideoSettings v = effectiveVideoSettings(s, defaults);
        EXPECT_EQ(v.title, c.title);
        EXPECT_EQ(v.enabled, c.enabled);
        EXPECT_EQ(v.videoBitrateKbps, c.kbps);
        // own.imagePath was never set, so this also shows the image path is taken whole from the
        // chosen source.
        EXPECT_EQ(v.imagePath, c.useDefault ? defaults.imagePath : own.imagePath);
    }
}

// enabled is left out of the comparison; equalizer and bitrate are part of it.
TEST(ServerRules, SameVideoContentIgnoresTheSwitch)
{
    VideoSettings a;
    VideoSettings b;
    b.enabled = false;
    EXPECT_TRUE(sameVideoContent(a, b));
    b.equalizer = false;
    EXPECT_FALSE(sameVideoContent(a, b));
    b = a;
    b.videoBitrateKbps = 2501;
    EXPECT_FALSE(sameVideoContent(a, b));
}

TEST(ServerRules, StationDetailsIntoAServer)
{
    // The fifth field is a logo path; the last assertion shows it does not reach video.logoPath.
    StationDetails station{"Radio X", "Always on", "https://x.example", "jazz, soul", "/logo.png"};
    ServerProfile s;
    applyStationDetails(station, s);
    EXPECT_EQ(s.stationName, "Radio X");
    EXPECT_EQ(s.description, "Always on");
    EXPECT_EQ(s.homepage, "https://x.example");
    EXPECT_EQ(s.genre, "jazz, soul");
    EXPECT_EQ(s.video.logoPath, "");  // the logo is not the server's
}

// Reading: positive minutes alone give 1 and non-positive minutes give 0. The title flag gives 2
// whatever the minutes are, title plus whole hour gives 3, and the near-hour flag gives 4.
// Setting: mode 3 sets only the whole-hour flag. Each mode clears the other flags, mode 0 also
// zeroes the minutes, and out-of-range 7 clears the flags but keeps the minutes.
TEST(ServerRules, RecordingSplitMode)
{
    struct Flags {
        int minutes;
        bool title, hour, nearHour;
    };
    const std::pair<Flags, int> reading[] = {
        {{0, false, false, false}, 0}, {{30, false, false, false}, 1}, {{-5, false, false, false}, 0},
        {{30, true, false, false}, 2}, {{0, true, true, false}, 3},    {{30, true, true, true}, 4},
    };
    for (const auto& [flags, mode] : reading) {
        RecordingSettings r;
        r.splitMinutes = flags.minutes;
        r.splitOnTitleChange = flags.title;
        r.splitOnWholeHour = flags.hour;
        r.splitNearHourOnTitle = flags.nearHour;
        EXPECT_EQ(r.splitMode(), mode) << flags.minutes << flags.title << flags.hour << flags.nearHour;
    }

    const std::pair<int, Flags> setting[] = {
        {0, {0, false, false, false}}, {1, {45, false, false, false}}, {2, {45, true, false, false}},
        {3, {45, false, true, false}}, {4, {45, false, false, true}},  {7, {45, false, false, false}},
    };
    for (const auto& [mode, flags] : setting) {
        RecordingSettings r;
        r.splitMinutes = 45;
        // Every flag starts set, so each mode's clearing shows.
        r.splitOnTitleChange = r.splitOnWholeHour = r.splitNearHourOnTitle = true;
        r.setSplitMode(mode);
        EXPECT_EQ(r.splitMinutes, flags.minutes) << mode;
        EXPECT_EQ(r.splitOnTitleChange, flags.title) << mode;
        EXPECT_EQ(r.splitOnWholeHour, flags.hour) << mode;
        EXPECT_EQ(r.splitNearHourOnTitle, flags.nearHour) << mode;
    }
}

}  // namespace
}  // namespace kestrelux
