/*
 * Table-driven tests that run validateServer and validateRecording on one changed setting at a
 * time and compare the whole message list, in order, as severity and rendered-text pairs. Each
 * case copies a known base: an Icecast profile, an RTMP profile with aac, or an enabled recording
 * to /recordings. It applies its lambda to the copies and expects exactly the listed messages. An
 * empty list means the settings pass. Severity 1 appears only on the cases the names call
 * warnings, and where one case yields several messages, their order pins the order in which the
 * checks run.
 */
#include "config/validation.h"

#include <functional>
#include <gtest/gtest.h>

namespace kestrelux {
namespace {

// Comparable form of a Message: its severity plus its rendered text, with defaulted equality so
// EXPECT_EQ can compare whole vectors of them.
struct Expected {
    int severity;
    std::string text;
    bool operator==(const Expected&) const = default;
};

// Lets gtest print an Expected as {severity, "text"} in failure output instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Expected& e)
{
    return out << "{" << e.severity << ", \"" << e.text << "\"}";
}

// Converts validator output to Expected pairs in the same order, so a case checks both the wording
// and the sequence of messages.
std::vector<Expected> rendered(const std::vector<Message>& messages)
{
    std::vector<Expected> out;
    for (const Message& m : messages)
        out.push_back({m.severity, m.render()});
    return out;
}

// Texts shared by several cases; each must equal render() character for character, so any change
// in wording breaks these tests.
const std::string kAddress = "Enter the server address.";
const std::string kRtmpAddress = "Enter the server address (rtmp:// or rtmps://).";
const std::string kRtmpScheme = "The server address must start with rtmp:// or rtmps://.";
const std::string kRtmpUser = "Do not put a user name or password in the address.";
const std::string kUser =
    "Do not put a user name or password in the address; there are separate fields for them.";
const std::string kFormat = "Unknown format.";
const std::string kMount =
    "Add a mount point to the address, for example http://server:8000/live.mp3. Without one, "
    "listeners get the Icecast status page instead of the stream.";
const std::string kType = "Unknown server type.";
const std::string kShoutcast1 =
    "A Shoutcast 1 server only carries MP3. Choose mp3 as the format, or pick Shoutcast 2 "
    "if your host has that.";
const std::string kShoutcast2Aac =
    "AAC on a Shoutcast 2 server often does not work: the Shoutcast directory cannot "
    "list it and DNAS 2.6 has a bug with it. MP3 is the safe choice.";
const std::string kShoutcast2Format =
    "A Shoutcast 2 server accepts this format, but not every player can handle it. "
    "MP3 plays everywhere; for a low bitrate an Icecast server is the safer choice.";
const std::string kStreamId = "The Shoutcast stream ID must be between 1 and 999.";
const std::string kImageDefault =
    "Choose an image for the video, or use the now playing card (Settings > Video).";
const std::string kImageOwn = "Choose an image for the video, or use the now playing card.";
const std::string kBitrate = "Choose a bitrate between 8 and 320 kbit/s.";
const std::string kFlac =
    "FLAC is too heavy for most listeners and many servers will not relay it. Use it for "
    "recordings instead.";
const std::string kMonoAac = "Choose one of the AAC bitrates for mono: 48, 64, 96, 128, 160, 192 kbit/s.";
const std::string kStereoAac =
    "Choose one of the AAC bitrates for stereo: 96, 128, 160, 192, 256, 320 kbit/s.";

// Builds the video bitrate message: the minimum of 300 is fixed, the maximum depends on the
// service, and the Settings hint is added only for the default video settings, e.g. (6000, true)
// ends "between 300 and 6000 kbit/s (Settings > Video).".
std::string videoBitrate(int max, bool defaultVideo)
{
    return "Choose a video bitrate between 300 and " + std::to_string(max) + " kbit/s" +
           (defaultVideo ? " (Settings > Video)." : ".");
}

// Default ServerProfile with an address that has a mount point; the first case shows it passes
// with no messages.
ServerProfile icecast()
{
    ServerProfile s;
    s.url = "http://127.0.0.1:8000/live.mp3";
    return s;
}

// RTMP base already set to aac, because the RTMP check rejects other formats; each case supplies
// the address.
ServerProfile rtmp(const std::string& url)
{
    ServerProfile s;
    s.type = ServerType::Rtmp;
    s.url = url;
    s.format = "aac";
    return s;
}

TEST(Validation, ServerChecksInOrder)
{
    using Change = std::function<void(ServerProfile&, VideoSettings&)>;
    struct Case {
        const char* name;
        ServerProfile base;
        Change change;
        std::vector<Expected> expected;
    };
    const std::string twitch = "rtmp://live.twitch.tv/app";
    const std::string youtube = "rtmps://a.rtmps.youtube.com/live2";
    const Case cases[] = {
        {"a good Icecast server", icecast(), [](auto&, auto&) {}, {}},
        {"empty Icecast address: no mount error",
         icecast(),
         [](auto& s, auto&) { s.url = ""; },
         {{0, kAddress}}},
        {"root path and a query",
         icecast(),
         [](auto& s, auto&) { s.url = "http://h:8000/?mount=live"; },
         {{0, kMount}}},
        {"user in the address",
         icecast(),
         [](auto& s, auto&) { s.url = "http://source:pw@h:8000/live"; },
         {{0, kUser}}},
        {"empty RTMP address", rtmp(""), [](auto&, auto&) {}, {{0, kRtmpAddress}}},
        {"RTMP address of another scheme", rtmp("http://h/live"), [](auto&, auto&) {}, {{0, kRtmpScheme}}},
        {"RTMP address with a user", rtmp("rtmp://u:p@h/live"), [](auto&, auto&) {}, {{0, kRtmpUser}}},
        {"RTMP with mp3",
         rtmp("rtmp://127.0.0.1/live"),
         [](auto& s, auto&) { s.format = "mp3"; },
         {{0, "RTMP server uses AAC. Choose aac as the format."}}},
        {"Twitch with aac at 128 stereo", rtmp(twitch), [](auto&, auto&) {}, {}},
        {"YouTube needs video even when switched off",
         rtmp(youtube),
         [](auto& s, auto& v) {
             // Switching video off does not stop the YouTube video checks, so an image background
             // with no image is reported against the default settings.
             s.video.enabled = false;
             s.bitrateKbps = 160;
             v.background = "image";
         },
         {{0, kImageDefault}}},
        {"Twitch with video switched off skips the video checks",
         rtmp(twitch),
         [](auto& s, auto& v) {
             // The same changes on Twitch give nothing, although a 10 kbit/s video bitrate would
             // fail the 300 minimum if checked.
             s.video.enabled = false;
             v.background = "image";
             v.videoBitrateKbps = 10;
         },
         {}},
        {"own video below 300",
         rtmp("rtmp://127.0.0.1/live"),
         [](auto& s, auto&) {
             // With useDefaultVideo false the profile's own settings count, so the message drops
             // the Settings hint; for this plain RTMP address the text names 51000 as the upper
             // bound.
             s.useDefaultVideo = false;
             s.video.videoBitrateKbps = 299;
         },
         {{0, videoBitrate(51000, false)}}},
        {"own video above the service's maximum",
         rtmp(twitch),
         [](auto& s, auto&) {
             s.useDefaultVideo = false;
             // 6001 is one above the 6000 that the Twitch cases name as the maximum.
             s.video.videoBitrateKbps = 6001;
         },
         {{0, videoBitrate(6000, false)}}},
        {"own negative video bitrate",
         rtmp(twitch),
         [](auto& s, auto&) {
             s.useDefaultVideo = false;
             // A negative bitrate fails the same range check and gets the same message as one
             // above the maximum.
             s.video.videoBitrateKbps = -1;
         },
         {{0, videoBitrate(6000, false)}}},
        {"default video above the maximum is capped",
         rtmp(twitch),
         [](auto&, auto& v) { v.videoBitrateKbps = 9000; },
         {}},
        {"default negative video bitrate",
         rtmp(twitch),
         [](auto&, auto& v) { v.videoBitrateKbps = -1; },
         {{0, videoBitrate(6000, true)}}},
        {"own image background without an image",
         rtmp(twitch),
         [](auto& s, auto&) {
             s.useDefaultVideo = false;
             // The own-image message differs from the default one only by the missing Settings
             // hint.
             s.video.background = "image";
         },
         {{0, kImageOwn}}},
        {"Shoutcast 1 with aac",
         icecast(),
         [](auto& s, auto&) {
             s.type = ServerType::Shoutcast1;
             s.format = "aac";
         },
         {{0, kShoutcast1}}},
        {"Shoutcast 2, stream 0, aac",
         icecast(),
         [](auto& s, auto&) {
             s.type = ServerType::Shoutcast2;
             s.format = "aac";
             // Two messages from one case: the AAC warning comes before the stream ID error, and
             // stream ID 0 lies below the accepted 1 to 999.
             s.shoutcastStreamId = 0;
         },
         {{1, kShoutcast2Aac}, {0, kStreamId}}},
        {"Shoutcast 2 with opus",
         icecast(),
         [](auto& s, auto&) {
             s.type = ServerType::Shoutcast2;
             s.format = "opus";
         },
         {{1, kShoutcast2Format}}},
        {"Shoutcast 2 with vorbis, stream 999",
         icecast(),
         [](auto& s, auto&) {
             s.type = ServerType::Shoutcast2;
             s.format = "vorbis";
             // 999 is the top of the accepted range, so only the format warning remains.
             s.shoutcastStreamId = 999;
         },
         {{1, kShoutcast2Format}}},
        {"Shoutcast 1, stream 1000",
         icecast(),
         [](auto& s, auto&) {
             s.type = ServerType::Shoutcast1;
             // Stream 1000 is rejected on Shoutcast 1 as well; the base format draws no Shoutcast
             // 1 format message here, so this is the only one.
             s.shoutcastStreamId = 1000;
         },
         {{0, kStreamId}}},
        {"unknown format", icecast(), [](auto& s, auto&) { s.format = "ogg"; }, {{0, kFormat}}},
        {"format words are case-sensitive",
         icecast(),
         [](auto& s, auto&) { s.format = "MP3"; },
         {{0, kFormat}}},
        {"unknown type", icecast(), [](auto& s, auto&) { s.type = parseServerType("icecast"); }, {{0, kType}}},
        {"aac mono 256",
         icecast(),
         [](auto& s, auto&) {
             s.format = "aac";
             s.channels = 1;
             // 256 is on the stereo AAC list but not the mono one, and it lies within 8 to 320, so
             // only the mono list message appears.
             s.bitrateKbps = 256;
         },
         {{0, kMonoAac}}},
        {"aac stereo 400",
         icecast(),
         [](auto& s, auto&) {
             s.format = "aac";
             // 400 is off the stereo AAC list and above 320, so both messages come out, the AAC
             // list first.
             s.bitrateKbps = 400;
         },
         {{0, kStereoAac}, {0, kBitrate}}},
        {"bitrate 7", icecast(), [](auto& s, auto&) { s.bitrateKbps = 7; }, {{0, kBitrate}}},
        {"bitrate 321", icecast(), [](auto& s, auto&) { s.bitrateKbps = 321; }, {{0, kBitrate}}},
        {"negative bitrate", icecast(), [](auto& s, auto&) { s.bitrateKbps = -128; }, {{0, kBitrate}}},
        {"bitrates 8 and 320 pass", icecast(), [](auto& s, auto&) { s.bitrateKbps = 8; }, {}},
        {"flac at any bitrate is a warning only",
         icecast(),
         [](auto& s, auto&) {
             s.format = "flac";
             // Even 5000 kbit/s draws no range message with flac; only the severity 1 FLAC message
             // is expected.
             s.bitrateKbps = 5000;
         },
         {{1, kFlac}}},
        {"every check runs",
         rtmp("ftp://u@h/x"),
         [](auto& s, auto&) {
             s.format = "flac";
             s.bitrateKbps = 0;
         },
         {{0, kRtmpScheme},
          {0, kRtmpUser},
          {0, "RTMP server uses AAC. Choose aac as the format."},
          {1, kFlac}}},
    };
    // A fresh VideoSettings for each case keeps one lambda's changes out of the next; c.name
    // labels any failure.
    for (const Case& c : cases) {
        ServerProfile server = c.base;
        VideoSettings defaultVideo;
        c.change(server, defaultVideo);
        EXPECT_EQ(rendered(validateServer(server, defaultVideo)), c.expected) << c.name;
    }
    // 320, the upper end of the range, is checked apart from the table, whose case with that name
    // sets only 8.
    ServerProfile twoHundred = icecast();
    twoHundred.bitrateKbps = 320;
    EXPECT_TRUE(validateServer(twoHundred, VideoSettings()).empty());
}

// Recording cases start from enabled, folder /recordings, other fields at their defaults, which
// the "good" case shows pass.
TEST(Validation, RecordingChecksInOrder)
{
    struct Case {
        const char* name;
        std::function<void(RecordingSettings&)> change;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"switched off, whatever it holds",
         [](auto& r) {
             // When recording is switched off nothing is checked, even with every value that fails
             // in the cases below.
             r.enabled = false;
             r.directory = "";
             r.pattern = "";
             r.format = "aac";
             r.splitMinutes = -1;
         },
         {}},
        {"good", [](auto&) {}, {}},
        {"no folder", [](auto& r) { r.directory = ""; }, {{0, "Choose a folder for recordings."}}},
        {"a stream-only format", [](auto& r) { r.format = "aac"; }, {{0, "Unknown recording format."}}},
        {"everything wrong",
         [](auto& r) {
             // All four errors appear, in the order folder, pattern, format, split interval.
             r.directory = "";
             r.pattern = "";
             r.format = "wav";
             r.splitMinutes = -1;
         },
         {{0, "Choose a folder for recordings."},
          {0, "Enter a file name pattern."},
          {0, "Unknown recording format."},
          {0, "The split interval cannot be negative."}}},
        {"zero split minutes", [](auto& r) { r.splitMinutes = 0; }, {}},
    };
    // The "zero split minutes" case passes, so only a negative interval is rejected, and "aac", a
    // stream format, is refused for recordings.
    for (const Case& c : cases) {
        RecordingSettings recording;
        recording.enabled = true;
        recording.directory = "/recordings";
        c.change(recording);
        EXPECT_EQ(rendered(validateRecording(recording)), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace kestrelux
