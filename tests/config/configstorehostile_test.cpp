/*
 * Feeds ConfigStore damaged and hostile JSON to check that a file cannot leave a half-applied
 * configuration. One test walks every value of a canonical example file, puts values of the wrong
 * type in its place, and compares the result with the same file without that key. Another cuts the
 * file at every length. A third writes oversized, deeply nested, non-UTF-8 and otherwise odd files
 * and checks that load either accepts them or refuses them, leaving both the target config and the
 * file on disk untouched. After a refusal, keepBrokenFile moves the file aside whole.
 */
#include "config/configstore.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kestrelux {
namespace {

using qwtest::readFile;
using qwtest::TempDir;
using qwtest::writeFile;

std::string text(const QString& s)
{
    return s.toStdString();
}

// Reads the canonical example from the test data folder. It uses EXPECT because gtest's ASSERT
// cannot be used in a function that returns a value.
QByteArray canonical()
{
    QFile file(QStringLiteral(QW_CONFIG_TEST_DATA "/canonical.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A sentinel that a refused file must leave alone.
AppConfig sentinel()
{
    AppConfig config;
    config.station.name = "sentinel";
    // Values unlike the defaults, so a comparison with sentinel() shows whether a call wrote to
    // the config at all.
    config.historyKeepDays = 12345;
    return config;
}

// Where one value sits in the document: object keys and array indexes from the root.
using Path = std::vector<std::variant<QString, int>>;

// Renders a path as .key and [index] steps, e.g. .servers[0].name, for failure messages.
std::string describe(const Path& path)
{
    std::string out;
    for (const auto& step : path)
        out += std::holds_alternative<QString>(step) ? "." + text(std::get<QString>(step))
                                                     : "[" + std::to_string(std::get<int>(step)) + "]";
    return out;
}

// Depth-first walk that records the path of every value below the root, leaving out the root
// itself with its empty path. here is a shared stack: each child is pushed before its visit and
// popped after, so here is empty again when the call returns.
void collectPaths(const QJsonValue& value, Path& here, std::vector<Path>& out)
{
    if (!here.empty()) out.push_back(here);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            here.push_back(it.key());
            collectPaths(it.value(), here, out);
            here.pop_back();
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i) {
            here.push_back(i);
            collectPaths(array.at(i), here, out);
            here.pop_back();
        }
    }
}

// Replaces the value at path (or removes it when replacement is empty) in a copy of value.
QJsonValue edited(const QJsonValue& value, const Path& path, size_t step,
                  const std::optional<QJsonValue>& replacement)
{
    // Qt's JSON objects and arrays are values, so each level is copied, changed and returned, and
    // the level above stores the returned copy under the same key.
    if (std::holds_alternative<QString>(path[step])) {
        QJsonObject object = value.toObject();
        const QString& key = std::get<QString>(path[step]);
        if (step + 1 < path.size())
            object[key] = edited(object.value(key), path, step + 1, replacement);
        else if (replacement)
            object[key] = *replacement;
        else
            object.remove(key);
        return object;
    }
    // A step that is an int means the value at this level is an array.
    QJsonArray array = value.toArray();
    const int index = std::get<int>(path[step]);
    if (step + 1 < path.size())
        array[index] = edited(array.at(index), path, step + 1, replacement);
    else if (replacement)
        array[index] = *replacement;
    else
        array.removeAt(index);
    return array;
}

// Serialises the edited root, always an object here, as compact JSON for fromJson.
QByteArray bytesOf(const QJsonValue& root)
{
    return QJsonDocument(root.toObject()).toJson(QJsonDocument::Compact);
}

// A wrong type anywhere reads exactly as if the key (or the list element) were not there at all.
TEST(ConfigStoreHostile, WrongTypesAtEveryLevelReadAsMissing)
{
    const QJsonObject root = QJsonDocument::fromJson(canonical()).object();
    ASSERT_FALSE(root.isEmpty());
    std::vector<Path> paths;
    Path here;
    collectPaths(root, here, paths);
    // A floor on the number of paths keeps the test from passing with little coverage if the
    // canonical file shrinks.
    ASSERT_GT(paths.size(), 200u);

    // Keys that hold fractional numbers, where 1.5 is a valid value and not a wrong type.
    const std::set<QString> floatKeys = {
        "levelerTargetDb",         "levelerMaxGainDb",         "multibandThresholdLowDb",
        "multibandThresholdMidDb", "multibandThresholdHighDb", "multibandRatio",
        "multibandMakeupDb",       "compressorThresholdDb",    "compressorRatio",
        "compressorAttackMs",      "compressorReleaseMs",      "compressorMakeupDb",
        "limiterCeilingDb"};
    // The candidates for every leaf: each JSON type, a fraction, and magnitudes far outside any
    // integer range.
    const std::vector<std::pair<const char*, QJsonValue>> wrongValues = {
        {"null", QJsonValue::Null},        {"true", true}, {"text", "x"},    {"array", QJsonArray{1}},
        {"object", QJsonObject{{"k", 1}}}, {"1.5", 1.5},   {"1e300", 1e300}, {"-1e300", -1e300}};

    int checked = 0;
    for (const Path& path : paths) {
        if (path.size() == 1 && std::get<QString>(path[0]) == "version") continue;
        // Follows the path from the root to the original value, so its type can be compared with
        // each candidate.
        const QJsonValue leaf = [&] {
            QJsonValue v = root;
            for (const auto& step : path)
                v = std::holds_alternative<QString>(step) ? v.toObject().value(std::get<QString>(step))
                                                          : v.toArray().at(std::get<int>(step));
            return v;
        }();
        const bool isFloat =
            std::holds_alternative<QString>(path.back()) && floatKeys.count(std::get<QString>(path.back()));
        // "station" and "video" have their own meaning when absent: a present key of the wrong type
        // reads as an empty object instead.
        const bool presentMatters = path.size() == 1 && (std::get<QString>(path[0]) == "station" ||
                                                         std::get<QString>(path[0]) == "video");
        AppConfig expected;
        QString error;
        // The expected config comes from fromJson on the same file with the key removed, or set to
        // an empty object for station and video. The test therefore needs no knowledge of the
        // defaults.
        const std::optional<QJsonValue> baseline =
            presentMatters ? std::optional<QJsonValue>(QJsonObject{}) : std::nullopt;
        ASSERT_TRUE(ConfigStore::fromJson(bytesOf(edited(root, path, 0, baseline)), expected, error))
            << describe(path);

        for (const auto& [name, wrong] : wrongValues) {
            // A value of the leaf's own type is skipped, except for numbers: 1.5 and ±1e300 are
            // still tried where an integer belongs.
            if (wrong.type() == leaf.type() && !wrong.isDouble()) continue;  // not a wrong type here
            // For a float key 1.5 is a valid value, so only the huge magnitudes are tried there.
            if (wrong.isDouble() && leaf.isDouble() && isFloat && std::string(name) == "1.5") continue;
            // An object in place of an object changes the content, not the type.
            if (wrong.isObject() && leaf.isObject()) continue;
            // Starting from sentinel() shows that fromJson sets every field, not only the ones the
            // file names.
            AppConfig actual = sentinel();
            ASSERT_TRUE(ConfigStore::fromJson(bytesOf(edited(root, path, 0, wrong)), actual, error))
                << describe(path) << " = " << name << ": " << text(error);
            EXPECT_EQ(actual, expected) << describe(path) << " = " << name;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST(ConfigStoreHostile, TruncatedFilesAreRefusedAndChangeNothing)
{
    const QByteArray whole = canonical();
    const QByteArray trimmedWhole = whole.trimmed();
    // Lengths run to one short of the trimmed size, so no prefix reaches the closing brace,
    // whatever whitespace follows it. Length 0 tests the empty input.
    for (qsizetype length = 0; length < trimmedWhole.size(); ++length) {
        AppConfig config = sentinel();
        QString error;
        ASSERT_FALSE(ConfigStore::fromJson(whole.left(length), config, error)) << length;
        ASSERT_TRUE(error.startsWith("The config file is not valid JSON: ")) << length << " " << text(error);
        // A refused parse leaves the config exactly as it was.
        ASSERT_EQ(config, sentinel()) << length;
    }
}

// Each of these files either loads (to defaults where it says nothing useful) or is refused; a refused
// file is set aside whole and the program starts with the defaults.
TEST(ConfigStoreHostile, HostileFiles)
{
    // depth opening brackets, the inner text, then depth closing brackets; e.g. nested(2, "1")
    // gives [[1]].
    const auto nested = [](int depth, const std::string& inner) {
        return std::string(depth, '[') + inner + std::string(depth, ']');
    };
    // Each level adds {"a": and a closing brace; e.g. depth 2 gives {"a":{"a":1}}.
    const auto nestedObjects = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += "{\"a\":";
        s += "1";
        s += std::string(depth, '}');
        return s;
    };
    // Well past the 16 MiB that load still reads.
    constexpr size_t k50MB = 50u * 1024 * 1024;
    struct Case {
        const char* label;
        std::function<std::string()> contents;
        bool loads;
        std::function<void(const AppConfig&)> check;
    };
    // Each case has a label, a function that builds the bytes only while its case runs, whether
    // load must accept them, and an optional check of the loaded values. 100000 levels of nesting
    // are refused, while 500 levels where a server name belongs load, with the name reset to its
    // default.
    const Case cases[] = {
        {"100000 nested arrays", [&] { return nested(100000, ""); }, false, nullptr},
        {"100000 nested objects", [&] { return nestedObjects(100000); }, false, nullptr},
        {"deep nesting inside a server",
         [&] { return R"({"version":1,"servers":[{"id":"a","name":)" + nested(100000, "1") + "}]}"; }, false,
         nullptr},
        {"moderate nesting where a text belongs",
         [&] { return R"({"version":1,"servers":[{"id":"a","name":)" + nested(500, "\"x\"") + "}]}"; }, true,
         [](const AppConfig& c) { EXPECT_EQ(c.servers.at(0).name, "New server"); }},
        {"huge numbers everywhere",
         [] {
             // Each out-of-range number reads as that setting's default, and a schedule block made
             // of them equals a default ScheduleBlock.
             return std::string(R"({"version":1,"historyKeepDays":1e308,"recording":{"bitrateKbps":-1e308,
                 "splitHourBeforeMin":1e308},"servers":[{"id":"a","bitrateKbps":9223372036854775807,
                 "channels":1e300,"processing":{"limiterCeilingDb":-1e308,"highPassHz":1e308}}],
                 "schedule":[{"days":18446744073709551616,"startMinute":-1e308,"durationMinutes":1e308}]})");
         },
         true,
         [](const AppConfig& c) {
             EXPECT_EQ(c.historyKeepDays, 90);
             EXPECT_EQ(c.recording.bitrateKbps, 192);
             EXPECT_EQ(c.recording.splitHourBeforeMin, 2);
             EXPECT_EQ(c.servers.at(0).bitrateKbps, 128);
             EXPECT_EQ(c.servers.at(0).channels, 2);
             EXPECT_EQ(c.servers.at(0).processing.limiterCeilingDb, -1.0f);
             EXPECT_EQ(c.servers.at(0).processing.highPassHz, 70);
             EXPECT_EQ(c.schedule.at(0), ScheduleBlock());
         }},
        {"numbers beyond the double range",
         [] { return std::string(R"({"version":1,"historyKeepDays":1e400})"); }, false, nullptr},
        {"NaN and Infinity are no JSON", [] { return std::string(R"({"version":1,"historyKeepDays":NaN})"); },
         false, nullptr},
        {"a 50 MB file of servers, never closed",
         [&] {
             // The server list is never closed, so the file is refused by the size limit before
             // any parse error could arise.
             std::string s = R"({"version":1,"servers":[)";
             const std::string server = R"({"id":"x","name":"y"},)";
             s.reserve(k50MB + server.size());
             while (s.size() < k50MB)
                 s += server;
             return s;
         },
         false, nullptr},
        {"a 50 MB text in a valid file",
         [&] { return R"({"version":1,"windowGeometry":")" + std::string(k50MB, 'A') + "\"}"; }, false,
         nullptr},
        {"16 MiB is still read",
         [&] {
             // Sizes the text so the file is exactly 16 MiB: the head, the A's, then the closing
             // quote and brace, which are the 2 bytes held back.
             const std::string head = R"({"version":1,"windowGeometry":")";
             return head + std::string(16 * 1024 * 1024 - head.size() - 2, 'A') + "\"}";
         },
         true, [&](const AppConfig& c) { EXPECT_GT(c.windowGeometry.size(), 16000000u); }},
        {"zero bytes", [] { return std::string("\0\0\0\0", 4); }, false, nullptr},
        {"a byte-order mark", [] { return std::string("\xEF\xBB\xBF{\"version\":1}"); }, true, nullptr},
        {"invalid UTF-8 in a text",
         [] { return std::string("{\"version\":1,\"language\":\"\xff\xfe\xc3\"}"); }, false, nullptr},
        {"duplicate keys", [] { return std::string(R"({"version":1,"language":"de","language":"fr"})"); },
         true,
         [](const AppConfig& c) { EXPECT_TRUE(c.language == "de" || c.language == "fr") << c.language; }},
        {"trailing garbage", [] { return std::string(R"({"version":1} {"version":2})"); }, false, nullptr},
    };
    TempDir dir;
    const std::string path = dir.file("config.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string contents = c.contents();
        writeFile(path, contents);
        AppConfig config = sentinel();
        QString error;
        const bool loaded = ConfigStore::load(QString::fromStdString(path), config, error);
        ASSERT_EQ(loaded, c.loads) << text(error).substr(0, 200);
        ASSERT_EQ(std::filesystem::file_size(path), contents.size());  // reading never writes
        if (loaded) {
            if (c.check) c.check(config);
            continue;
        }
        EXPECT_EQ(config, sentinel());
        // Far larger than any configuration: refused before it is parsed.
        if (contents.size() > 16u * 1024 * 1024) {
            // A file that is too large fails like any other failed open: "Cannot open", the path,
            // then the system text for EFBIG.
            EXPECT_EQ(text(error), "Cannot open " + path + ": " + std::strerror(EFBIG));
        }
        QString keptAs;
        // The kept copy is removed afterwards, so each case begins with only config.json in the
        // folder.
        ASSERT_TRUE(ConfigStore::keepBrokenFile(QString::fromStdString(path), keptAs));
        EXPECT_TRUE(readFile(keptAs.toStdString()) == contents);  // renamed whole, nothing rewritten
        QFile::remove(keptAs);
    }
}

}  // namespace
}  // namespace kestrelux
