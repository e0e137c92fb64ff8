/*
 * Tests ConfigStore's JSON reading and writing of AppConfig. It covers how fromJson rejects bad
 * documents and version numbers, how it coerces, clamps or drops mistyped and out-of-range values,
 * and how it converts legacy keys. It also checks that toJson writes every current key, no legacy
 * key and exact float values, and that what it writes reads back unchanged. A failed load must
 * leave the target config untouched and give an error that starts with a fixed text. A successful
 * load must clear any earlier error text.
 */
#include "config/configstore.h"
#include "config/rtmpservice.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <string>

namespace kestrelux {
namespace {

// Converts Qt strings for gtest's stream output, where the failure messages print them next to C
// strings.
std::string text(const QString& s)
{
    return s.toStdString();
}

// Records a failure, with the input and error text, if loading fails or leaves an error. The
// config is returned either way, so the caller's checks still run on whatever was loaded.
AppConfig read(const char* json)
{
    AppConfig config;
    QString error;
    EXPECT_TRUE(ConfigStore::fromJson(QByteArray(json), config, error)) << json << "\n" << text(error);
    EXPECT_TRUE(error.isEmpty());
    return config;
}

// QW_CONFIG_TEST_DATA is a directory path given by the build. A missing file fails the test and
// yields an empty array.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(QW_CONFIG_TEST_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

TEST(ConfigStore, VersionAndStructure)
{
    struct Case {
        const char* json;
        const char* error;  // nullptr: loads
    };
    // Any JSON number equal to 1 is accepted, including 1.0 and 1e0. Non-numbers count as missing,
    // fractions or values below 1 count as invalid, and values above 1, however large, count as
    // newer. A wrongly typed servers value in an otherwise valid file still loads as defaults.
    const Case cases[] = {
        {R"({"version": 1})", nullptr},
        {R"({"version": 1.0})", nullptr},
        {R"({"version": 1e0, "servers": 7})", nullptr},
        {"", "The config file is not valid JSON: "},
        {"{\"version\": 1", "The config file is not valid JSON: "},
        {"{'version': 1}", "The config file is not valid JSON: "},
        {"[1]", "The config file does not have the expected structure."},
        {"1", "The config file "},  // a bare number is no document in Qt's parser either way
        {"{}", "The config file is missing a version number."},
        {R"({"version": "1"})", "The config file is missing a version number."},
        {R"({"version": null})", "The config file is missing a version number."},
        {R"({"version": true})", "The config file is missing a version number."},
        {R"({"version": 0})", "The config file has an invalid version number."},
        {R"({"version": -3})", "The config file has an invalid version number."},
        {R"({"version": 1.5})", "The config file has an invalid version number."},
        {R"({"version": 2.5})", "The config file has an invalid version number."},
        {R"({"version": 2})", "These settings come from a newer version of Quillonwave."},
        {R"({"version": 1e300})", "These settings come from a newer version of Quillonwave."},
    };
    // error starts as "stale" to prove that success clears it. station.name is preset to prove
    // that a failed load does not write into config.
    for (const Case& c : cases) {
        AppConfig config;
        config.station.name = "untouched";
        QString error = QStringLiteral("stale");
        const bool ok = ConfigStore::fromJson(QByteArray(c.json), config, error);
        if (!c.error) {
            EXPECT_TRUE(ok) << c.json << ": " << text(error);
            EXPECT_TRUE(error.isEmpty()) << c.json;
            // These rows carry no usable settings, so a successful load must equal a default
            // config.
            EXPECT_EQ(config, AppConfig()) << c.json;
            continue;
        }
        EXPECT_FALSE(ok) << c.json;
        // Only the prefix is compared, because the invalid-JSON message has the parser's own text
        // appended.
        EXPECT_TRUE(text(error).starts_with(c.error)) << c.json << ": " << text(error);
        EXPECT_EQ(config.station.name, "untouched") << c.json;
    }
    // The parser's own words follow the fixed text.
    AppConfig config;
    QString error;
    ASSERT_FALSE(ConfigStore::fromJson("{\"version\": 1", config, error));
    // The error must be longer than the fixed prefix, which shows the parser's message really
    // follows it.
    EXPECT_GT(error.size(), QStringLiteral("The config file is not valid JSON: ").size());
}

// One row per reading rule: a small file and what it must load as.
TEST(ConfigStore, ReadingRules)
{
    struct Case {
        const char* label;
        const char* json;
        std::function<void(const AppConfig&)> check;
    };
    const Case cases[] = {
        {"channels 1 stays 1", R"({"version":1,"servers":[{"id":"a","channels":1}]})",
         [](const AppConfig& c) { EXPECT_EQ(c.servers.at(0).channels, 1); }},
        {"every other channel count is 2",
         R"({"version":1,"servers":[{"id":"a","channels":3},{"id":"b","channels":-1},{"id":"c","channels":"2"},
             {"id":"d"},{"id":"e","channels":0},{"id":"f","channels":1.5},{"id":"g","channels":65537}]})",
         [](const AppConfig& c) {
             // Only a whole 1 is kept. The values 3, -1, the string "2", a missing key, 0, 1.5 and
             // 65537 all read as 2, so this is a fallback and not a clamp.
             ASSERT_EQ(c.servers.size(), 7u);
             for (const ServerProfile& s : c.servers)
                 EXPECT_EQ(s.channels, 2) << s.id;
         }},
        {"recording clamps and whole numbers",
         R"({"version":1,"recording":{"splitHourBeforeMin":45,"splitHourAfterMin":-5,"bitrateKbps":128.5,
             "splitMinutes":-7}})",
         [](const AppConfig& c) {
             // 45 is clamped down to 30 and -5 up to 0. The fractional bitrate 128.5 is rejected
             // and keeps its default of 192.
             EXPECT_EQ(c.recording.splitHourBeforeMin, 30);
             EXPECT_EQ(c.recording.splitHourAfterMin, 0);
             EXPECT_EQ(c.recording.bitrateKbps, 192);
             EXPECT_EQ(c.recording.splitMinutes, -7);  // whole number; validation objects later
         }},
        {"recording bitrate below zero or beyond 32 bits keeps its default",
         R"({"version":1,"recording":{"bitrateKbps":-1,"splitHourBeforeMin":1e12,"splitMinutes":3000000000}})",
         [](const AppConfig& c) {
             // -1 is below the bitrate's range, and 1e12 and 3000000000 do not fit 32 bits, so all
             // three keep their defaults instead of being clamped. For example, splitHourBeforeMin
             // stays 2 rather than becoming 30.
             EXPECT_EQ(c.recording.bitrateKbps, 192);
             EXPECT_EQ(c.recording.splitHourBeforeMin, 2);
             EXPECT_EQ(c.recording.splitMinutes, 0);
         }},
        {"server bitrate must be a whole number from 0",
         R"({"version":1,"servers":[{"id":"a","bitrateKbps":-1,"sampleRate":"48000"},
             {"id":"b","bitrateKbps":128.5,"sampleRate":48000},{"id":"c","bitrateKbps":0,"shoutcastStreamId":-4}]})",
         [](const AppConfig& c) {
             // Fallback is per field. Server a keeps bitrate 128 and, for the string "48000",
             // sample rate 44100. Server c's bitrate of 0 is accepted, and a negative
             // shoutcastStreamId is kept as written.
             EXPECT_EQ(c.servers.at(0).bitrateKbps, 128);
             EXPECT_EQ(c.servers.at(0).sampleRate, 44100);
             EXPECT_EQ(c.servers.at(1).bitrateKbps, 128);
             EXPECT_EQ(c.servers.at(1).sampleRate, 48000);
             EXPECT_EQ(c.servers.at(2).bitrateKbps, 0);
             EXPECT_EQ(c.servers.at(2).shoutcastStreamId, -4);
         }},
        {"schedule clamps and day bits",
         R"({"version":1,"schedule":[{"startMinute":1500,"durationMinutes":0,"days":255},
             {"startMinute":-1,"durationMinutes":5000,"days":-1},{"days":128,"name":"x"}]})",
         [](const AppConfig& c) {
             // startMinute is clamped to 0..1439 and durationMinutes to 1..1440. days is masked to
             // the low seven bits, so 255 and -1 both give 127, and 128 gives 0.
             ASSERT_EQ(c.schedule.size(), 3u);
             EXPECT_EQ(c.schedule[0].startMinute, 1439);
             EXPECT_EQ(c.schedule[0].durationMinutes, 1);
             EXPECT_EQ(c.schedule[0].days, 127);
             EXPECT_EQ(c.schedule[1].startMinute, 0);
             EXPECT_EQ(c.schedule[1].durationMinutes, 1440);
             EXPECT_EQ(c.schedule[1].days, 127);
             EXPECT_EQ(c.schedule[2].days, 0);
         }},
        {"schedule elements that are not objects are skipped",
         R"({"version":1,"schedule":[7,{"name":"kept"},"x",null,[],true]})",
         [](const AppConfig& c) {
             // Entries that are not objects are dropped without failing the load and without
             // leaving a default block in their place.
             ASSERT_EQ(c.schedule.size(), 1u);
             EXPECT_EQ(c.schedule[0].name, "kept");
         }},
        {"empty processing object keeps the normal preset", R"({"version":1,"processing":{}})",
         [](const AppConfig& c) { EXPECT_EQ(c.processing, ProcessingSettings()); }},
        {"processing that is not an object keeps the defaults", R"({"version":1,"processing":[1,2]})",
         [](const AppConfig& c) { EXPECT_EQ(c.processing, ProcessingSettings()); }},
        {"values without a preset name are custom", R"({"version":1,"processing":{"limiterCeilingDb":-2}})",
         [](const AppConfig& c) {
             // Any processing value without a preset key marks the settings as custom, while every
             // field not given keeps its default.
             ProcessingSettings expected;
             expected.preset = "custom";
             expected.limiterCeilingDb = -2.0f;
             EXPECT_EQ(c.processing, expected);
         }},
        {"a named preset with its values", R"({"version":1,"processing":{"preset":"loud","highPassHz":80}})",
         [](const AppConfig& c) {
             // The named preset is kept as written even when a separate value is given next to it.
             EXPECT_EQ(c.processing.preset, "loud");
             EXPECT_EQ(c.processing.highPassHz, 80);
         }},
        {"processing values a float cannot hold keep their defaults",
         R"({"version":1,"processing":{"compressorRatio":1e300,"levelerMaxGainDb":-1e39,"limiterCeilingDb":1e-50,
             "compressorMakeupDb":3.4028235e38,"highPassHz":70.5}})",
         [](const AppConfig& c) {
             // 1e300 and -1e39 overflow a float and keep the defaults 3 and 10. 1e-50 ends as 0,
             // not the default of -1, and 3.4028235e38 fits and is kept. The value present still
             // makes the preset custom.
             EXPECT_EQ(c.processing.preset, "custom");
             EXPECT_EQ(c.processing.compressorRatio, 3.0f);
             EXPECT_EQ(c.processing.levelerMaxGainDb, 10.0f);
             EXPECT_EQ(c.processing.limiterCeilingDb, 0.0f);
             EXPECT_EQ(c.processing.compressorMakeupDb, 3.4028235e38f);
             EXPECT_EQ(c.processing.highPassHz, 70);
         }},
        {"a server's own processing follows the same rules",
         R"({"version":1,"servers":[{"id":"a","processing":{"compressorAttackMs":1e300}},{"id":"b","processing":{}}]})",
         [](const AppConfig& c) {
             // Each server's own processing goes through the same reader: an overflowing attack
             // time keeps 10 and marks the preset custom, and an empty object keeps the defaults.
             EXPECT_EQ(c.servers.at(0).processing.preset, "custom");
             EXPECT_EQ(c.servers.at(0).processing.compressorAttackMs, 10.0f);
             EXPECT_EQ(c.servers.at(1).processing, ProcessingSettings());
         }},
        {"servers without a text id are dropped, the others keep their order",
         R"({"version":1,"servers":[{"name":"no id"},{"id":"2","name":"two"},{"id":"","name":"empty"},
             {"id":5,"name":"number"},{"id":"1","name":"one"},"text",[{"id":"nested"}]]})",
         [](const AppConfig& c) {
             // Only object entries with a non-empty string id survive, in file order. A numeric id
             // drops the server, and nested arrays are not searched.
             ASSERT_EQ(c.servers.size(), 2u);
             EXPECT_EQ(c.servers[0].name, "two");
             EXPECT_EQ(c.servers[1].name, "one");
         }},
        {"legacy service words become RTMP servers",
         R"({"version":1,"servers":[{"id":"y","protocol":"youtube","url":""},
             {"id":"m","protocol":"mixcloud","url":"rtmp://example.org/mine"},
             {"id":"t","protocol":"twitch","url":"rtmp://fra.contribute.live-video.net/app"},
             {"id":"i","protocol":"icecast2","url":"http://h:8000/a"}, {"id":"u","protocol":"YouTube"}]})",
         [](const AppConfig& c) {
             // Known legacy service words in protocol become the Rtmp type. For the first two
             // words the URL is replaced by defaultRtmpUrl, even when a custom URL was given. For
             // the third word a given URL is kept. Matching is case-sensitive, so a capitalised
             // word becomes Unknown and is preserved in unknownType.
             ASSERT_EQ(c.servers.size(), 5u);
             EXPECT_EQ(c.servers[0].type, ServerType::Rtmp);
             EXPECT_EQ(c.servers[0].url, defaultRtmpUrl("youtube", ""));
             EXPECT_TRUE(c.servers[0].url.starts_with("rtmps://")) << c.servers[0].url;
             EXPECT_EQ(c.servers[1].type, ServerType::Rtmp);
             EXPECT_EQ(c.servers[1].url, defaultRtmpUrl("mixcloud", ""));
             EXPECT_TRUE(c.servers[1].url.starts_with("rtmp://")) << c.servers[1].url;
             EXPECT_NE(c.servers[1].url, "rtmp://example.org/mine");
             EXPECT_EQ(c.servers[2].type, ServerType::Rtmp);
             EXPECT_EQ(c.servers[2].url, "rtmp://fra.contribute.live-video.net/app");
             EXPECT_EQ(c.servers[3].type, ServerType::Icecast2);
             EXPECT_EQ(c.servers[3].url, "http://h:8000/a");
             EXPECT_EQ(c.servers[4].type, ServerType::Unknown);
             EXPECT_EQ(c.servers[4].unknownType, "YouTube");  // the words are case-sensitive
         }},
        {"legacy Mixcloud user becomes the viewer-count source",
         R"({"version":1,"servers":[{"id":"a","mixcloudUser":"dj"},
             {"id":"b","mixcloudUser":"dj","statsService":"twitch","statsName":"chan"},{"id":"c","mixcloudUser":""}]})",
         [](const AppConfig& c) {
             // The legacy user field fills statsService and statsName only when no stats service
             // is set and the user name is non-empty.
             EXPECT_EQ(c.servers.at(0).statsService, "mixcloud");
             EXPECT_EQ(c.servers.at(0).statsName, "dj");
             EXPECT_EQ(c.servers.at(1).statsService, "twitch");
             EXPECT_EQ(c.servers.at(1).statsName, "chan");
             EXPECT_EQ(c.servers.at(2).statsService, "");
         }},
        {"station details from the first server when there is no station",
         R"({"version":1,"servers":[{"id":"a","stationName":"Radio A","description":"slogan A",
             "homepage":"https://a.example","genre":"jazz"},{"id":"b","stationName":"Radio B"}]})",
         [](const AppConfig& c) {
             // With no station key, details come from the first server only. stationName,
             // description, homepage and genre map to name, slogan, website and tags, and logo
             // stays empty.
             EXPECT_EQ(c.station.name, "Radio A");
             EXPECT_EQ(c.station.slogan, "slogan A");
             EXPECT_EQ(c.station.website, "https://a.example");
             EXPECT_EQ(c.station.tags, "jazz");
             EXPECT_EQ(c.station.logo, "");
         }},
        {"a station key, even a mistyped one, wins over the first server",
         R"({"version":1,"station":"x","servers":[{"id":"a","stationName":"Radio A"}]})",
         [](const AppConfig& c) { EXPECT_EQ(c.station, StationDetails()); }},
        {"without a default video the first RTMP server's picture is adopted",
         R"({"version":1,"servers":[{"id":"i","protocol":"icecast2","video":{"title":"ice"},"useDefaultVideo":false},
             {"id":"a","protocol":"rtmp","video":{"enabled":false,"title":"T","videoBitrateKbps":4000}},
             {"id":"b","protocol":"rtmp","video":{"title":"T","videoBitrateKbps":4000,"background":"image"}},
             {"id":"c","protocol":"rtmp","useDefaultVideo":false,"video":{"title":"T","videoBitrateKbps":4000}}]})",
         [](const AppConfig& c) {
             // The adopted default takes title and bitrate 4000, with enabled true and background
             // "nowplaying", although server a had video off. Server b, whose background differs,
             // is switched to its own video. Server c, which matches, is switched to the default.
             // The Icecast server is ignored.
             EXPECT_TRUE(c.video.enabled);
             EXPECT_EQ(c.video.title, "T");
             EXPECT_EQ(c.video.videoBitrateKbps, 4000);
             EXPECT_EQ(c.video.background, "nowplaying");
             EXPECT_FALSE(c.servers.at(0).useDefaultVideo);  // not an RTMP server: untouched
             EXPECT_TRUE(c.servers.at(1).useDefaultVideo);
             EXPECT_FALSE(c.servers.at(1).video.enabled);
             EXPECT_FALSE(c.servers.at(2).useDefaultVideo);
             EXPECT_TRUE(c.servers.at(3).useDefaultVideo);
         }},
        {"a default video in the file is taken as it is",
         R"({"version":1,"video":{"enabled":false},"servers":[{"id":"a","protocol":"rtmp","useDefaultVideo":false,
             "video":{"title":"T"}}]})",
         [](const AppConfig& c) {
             // A top-level video object is used as written, with missing fields at their defaults,
             // and no server's flag is changed.
             EXPECT_FALSE(c.video.enabled);
             EXPECT_EQ(c.video.title, "");
             EXPECT_FALSE(c.servers.at(0).useDefaultVideo);
         }},
        {"without RTMP servers and without video nothing changes",
         R"({"version":1,"servers":[{"id":"a","video":{"title":"T"},"useDefaultVideo":false}]})",
         [](const AppConfig& c) {
             // A non-RTMP server's video is never adopted, even when its useDefaultVideo is false.
             EXPECT_EQ(c.video, VideoSettings());
             EXPECT_FALSE(c.servers.at(0).useDefaultVideo);
         }},
        {"rtmpDebugLog alone turns the debug log on", R"({"version":1,"rtmpDebugLog":true})",
         [](const AppConfig& c) { EXPECT_TRUE(c.debugLog); }},
        {"debugLog wins over rtmpDebugLog", R"({"version":1,"rtmpDebugLog":true,"debugLog":false})",
         [](const AppConfig& c) { EXPECT_FALSE(c.debugLog); }},
        {"empty language and number format read as auto",
         R"({"version":1,"language":"","formatLocale":"","twitchClientId":"abc"})",
         [](const AppConfig& c) {
             // An empty string reads as "auto", not as an empty setting. The client id is copied
             // as written.
             EXPECT_EQ(c.language, "auto");
             EXPECT_EQ(c.formatLocale, "auto");
             EXPECT_EQ(c.twitchClientId, "abc");
         }},
        {"language and number format as written", R"({"version":1,"language":"de","formatLocale":"fr_FR"})",
         [](const AppConfig& c) {
             EXPECT_EQ(c.language, "de");
             EXPECT_EQ(c.formatLocale, "fr_FR");
         }},
        {"title source numbers must be whole",
         R"({"version":1,"metadata":{"tcpPort":9100.5,"settleMs":500,"source":"tcp","tcpAnyInterface":1}})",
         [](const AppConfig& c) {
             // The fractional port is rejected and keeps 9002, while the whole value 500 for
             // settleMs is read.
             EXPECT_EQ(c.metadata.tcpPort, 9002);
             EXPECT_EQ(c.metadata.settleMs, 500);
             EXPECT_EQ(c.metadata.source, "tcp");
             EXPECT_FALSE(c.metadata.tcpAnyInterface);  // 1 is no boolean
         }},
        {"mistyped objects count as empty",
         R"({"version":1,"audio":5,"recording":"x","metadata":[],"hotkeys":null,"tunein":true,"listenerFile":1,
             "servers":{"id":"a"},"schedule":{"name":"b"}})",
         [](const AppConfig& c) { EXPECT_EQ(c, AppConfig()); }},
        {"unicode text survives",
         R"({"version":1,"station":{"name":"Rádio Ünïcode \u2603 \ud83c\udfb5"},"historyKeepDays":7})",
         [](const AppConfig& c) {
             EXPECT_EQ(c.station.name, "R\xc3\xa1"
                                       "dio \xc3\x9cn\xc3\xaf"
                                       "code \xe2\x98\x83 \xf0\x9f\x8e\xb5");
             EXPECT_EQ(c.historyKeepDays, 7);
         }},
    };
    // SCOPED_TRACE tags every failure inside check with the row's label. read() reports load
    // failures itself, so check still runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.check(read(c.json));
    }
}

TEST(ConfigStore, CanonicalFileRoundTripsByteForByte)
{
    // The fixture must match toJson's output byte for byte, so key order, indentation and number
    // format in the file all matter.
    const QByteArray canonical = fixture("canonical.json");
    ASSERT_FALSE(canonical.isEmpty());
    AppConfig config;
    QString error;
    ASSERT_TRUE(ConfigStore::fromJson(canonical, config, error)) << text(error);
    // Byte equality shows that reading keeps every value and writing reproduces the same layout.
    EXPECT_EQ(ConfigStore::toJson(config), canonical);

    // The fixture is no default configuration: every value it holds was read.
    EXPECT_NE(config, AppConfig());
    ASSERT_EQ(config.servers.size(), 2u);
    // 0.3 is written as a double expansion and must read back as exactly 0.3f.
    EXPECT_EQ(config.servers[1].processing.compressorRatio, 0.3f);
}

TEST(ConfigStore, WritesEveryKeyAndNoLegacyKey)
{
    // Legacy keys are accepted on reading, but their meaning must move into current fields so that
    // none of them is written back.
    const QByteArray legacy = R"({"version":1,"rtmpDebugLog":true,"servers":[{"id":"a","protocol":"twitch",
        "mixcloudUser":"dj"}]})";
    AppConfig config;
    QString error;
    ASSERT_TRUE(ConfigStore::fromJson(legacy, config, error));
    const QByteArray written = ConfigStore::toJson(config);
    EXPECT_FALSE(written.contains("rtmpDebugLog"));
    EXPECT_FALSE(written.contains("mixcloudUser"));
    // Fails only when the legacy word is written as a protocol value; the word may still appear
    // elsewhere.
    EXPECT_FALSE(written.contains("\"twitch\"") && written.contains("\"protocol\": \"twitch\""));

    const QJsonObject root = QJsonDocument::fromJson(written).object();
    // QJsonObject::keys() returns sorted keys, so this list is alphabetical and must name every
    // top-level key exactly.
    const QStringList expected = {
        "activeServerId",  "audio",     "checkForUpdates", "debugLog",     "formatLocale", "historyEnabled",
        "historyKeepDays", "hotkeys",   "language",        "listenerFile", "metadata",     "minimizeToTray",
        "processing",      "recording", "retryWorkflow",   "schedule",     "servers",      "splitterState",
        "station",         "tunein",    "twitchClientId",  "version",      "video",        "windowGeometry"};
    EXPECT_EQ(root.keys(), expected);
    const QJsonObject server = root.value("servers").toArray().at(0).toObject();
    // These key counts pin the written schema. Adding or removing a field in any of these objects
    // changes a count here.
    EXPECT_EQ(server.size(), 29);
    EXPECT_EQ(server.value("processing").toObject().size(), 22);
    EXPECT_EQ(server.value("video").toObject().size(), 8);
    EXPECT_EQ(root.value("recording").toObject().size(), 14);
    EXPECT_EQ(root.value("metadata").toObject().size(), 8);

    // What is written reads back as the same configuration.
    AppConfig again;
    // Reading the written bytes must give an equal config, so a second load does not redo any
    // legacy conversion differently.
    ASSERT_TRUE(ConfigStore::fromJson(written, again, error));
    EXPECT_EQ(again, config);
}

TEST(ConfigStore, FloatsAreWrittenAsTheirExactValue)
{
    AppConfig config;
    // Floats are widened to double before writing. -18 is exact and prints without decimals, while
    // 0.3f prints as its full double expansion.
    config.processing.levelerTargetDb = -18.0f;
    config.processing.compressorRatio = 0.3f;
    config.schedule.push_back(ScheduleBlock{});
    // days is masked to seven bits when writing as well, so 0xff is written as 127.
    config.schedule[0].days = 0xff;
    const QByteArray written = ConfigStore::toJson(config);
    EXPECT_TRUE(written.contains("\"levelerTargetDb\": -18,")) << written.toStdString();
    EXPECT_TRUE(written.contains("\"compressorRatio\": 0.30000001192092896,")) << written.toStdString();
    EXPECT_TRUE(written.contains("\"days\": 127,"));
}

}  // namespace
}  // namespace kestrelux
