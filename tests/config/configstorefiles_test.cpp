/*
 * Exercises ConfigStore's file handling on a real file system: where the configuration lives, how
 * load and save behave when the path is missing, blocked, a pipe, a link or a folder, how a broken
 * file is renamed aside under a time-stamped name, how a former configuration folder is copied
 * over, and how one top-level setting is read without a full load. Each test works inside its own
 * TempDir, so the user's files are not touched. The legacy fixture also points XDG_CONFIG_HOME
 * into that folder and restores the variable afterwards.
 */
#include "config/configstore.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelux {
namespace {

using qwtest::readFile;
using qwtest::TempDir;
using qwtest::writeFile;

// Converts between the std::string paths TempDir hands out and the QString the store takes; Qt's
// fromStdString and toStdString both treat the bytes as UTF-8.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}
std::string text(const QString& s)
{
    return s.toStdString();
}

// Differs from AppConfig() in a station name and one server, so a comparison tells whether a call
// left the config alone or reset it to defaults.
AppConfig sample()
{
    AppConfig config;
    config.station.name = "Radio Example";
    ServerProfile server;
    server.id = "0a1b2c3d4e5f";
    config.servers.push_back(server);
    return config;
}

TEST(ConfigStoreFiles, DefaultPathIsThePerUserConfigFolder)
{
    const QString path = ConfigStore::defaultPath();
    // Only the tail is pinned, because the folder before it depends on the user's environment,
    // which this test leaves as it finds it.
    EXPECT_TRUE(path.endsWith("/Quillonwave/Quillonwave/config.json")) << text(path);
    EXPECT_TRUE(QFileInfo(path).isAbsolute());
}

TEST(ConfigStoreFiles, LoadMissingFileGivesDefaults)
{
    TempDir dir;
    AppConfig config = sample();
    QString error = "stale";
    // A missing file, even in a missing folder, counts as success: the output is reset to
    // defaults, and the "stale" text shows that the error is cleared.
    EXPECT_TRUE(ConfigStore::load(q(dir.file("nothing/config.json")), config, error));
    EXPECT_EQ(config, AppConfig());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(q(dir.file("nothing"))));  // loading creates nothing
}

TEST(ConfigStoreFiles, LoadThatCannotOpenReportsThePath)
{
    TempDir dir;
    const QString path = q(dir.file("config.json"));
    ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
    AppConfig config = sample();
    QString error;
    EXPECT_FALSE(ConfigStore::load(path, config, error));
    EXPECT_TRUE(error.startsWith("Cannot open " + path + ": ")) << text(error);
    // The system's reason after the colon must not be empty.
    EXPECT_GT(error.size(), ("Cannot open " + path + ": ").size());
    EXPECT_EQ(config, sample());
}

// A pipe that nobody writes in place of the file: opening it for reading would wait for a writer, and
// with it the start-up. Loading and reading a setting refuse it at once and leave it in place; a link to
// a regular file is still read.
TEST(ConfigStoreFiles, APipeInPlaceOfTheFileIsRefusedWithoutWaitingForAWriter)
{
    TempDir dir;
    const std::string fifo = dir.file("config.json");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Both calls run on a second thread, so a blocking open shows up as a timeout instead of
    // hanging the test thread; the tuple carries every result back once the future is ready.
    auto opened = std::async(std::launch::async, [&] {
        AppConfig config = sample();
        QString error;
        const bool loaded = ConfigStore::load(q(fifo), config, error);
        return std::make_tuple(loaded, error, config == sample(),
                               ConfigStore::readSetting(q(fifo), "language"));
    });
    // A bound only a blocked open reaches; then a writer comes for each open, so that the test ends.
    if (opened.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "opening the pipe waited for a writer";
        // Opening the write end without blocking releases a reader stuck in open; it repeats every
        // 100 ms because load and readSetting each open the pipe once.
        do
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        while (opened.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
    }
    const auto [loaded, error, unchanged, language] = opened.get();
    EXPECT_FALSE(loaded);
    // Loading refuses the pipe with the fixed reason "not a regular file", while readSetting falls
    // back to "auto" for the language.
    EXPECT_EQ(text(error), "Cannot open " + fifo + ": not a regular file");
    EXPECT_TRUE(unchanged);
    EXPECT_EQ(text(language), "auto");
    // lstat does not follow links, so this confirms the pipe itself is still in place, neither
    // removed nor replaced.
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    const std::string real = dir.file("real.json");
    const std::string link = dir.file("linked.json");
    writeFile(real, R"({"version": 1, "language": "de"})");
    // A symbolic link to a regular file passes the check, because what counts is the file the path
    // leads to.
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    AppConfig config;
    QString linkError;
    EXPECT_TRUE(ConfigStore::load(q(link), config, linkError)) << text(linkError);
    EXPECT_EQ(config.language, "de");
    EXPECT_EQ(text(ConfigStore::readSetting(q(link), "language")), "de");
}

TEST(ConfigStoreFiles, SaveCreatesFoldersAndLoadsBack)
{
    TempDir dir;
    const QString path = q(dir.file("a/b/c/config.json"));
    QString error = "stale";
    ASSERT_TRUE(ConfigStore::save(path, sample(), error)) << text(error);
    EXPECT_TRUE(error.isEmpty());
    // The bytes on disk equal toJson's output exactly, so save writes that text and nothing more.
    EXPECT_EQ(readFile(dir.file("a/b/c/config.json")), ConfigStore::toJson(sample()).toStdString());
    AppConfig loaded;
    ASSERT_TRUE(ConfigStore::load(path, loaded, error)) << text(error);
    EXPECT_EQ(loaded, sample());
    // Nothing but config.json is left in the folder.
    EXPECT_EQ(QDir(q(dir.file("a/b/c"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"config.json"});
}

TEST(ConfigStoreFiles, SaveIntoAFolderThatCannotBeMadeFails)
{
    // A regular file in the folder path stops even root, unlike permission bits.
    TempDir dir;
    writeFile(dir.file("blocker"), "not a folder");
    const QString folder = q(dir.file("blocker/sub"));
    QString error;
    EXPECT_FALSE(ConfigStore::save(folder + "/config.json", sample(), error));
    // The message names the deepest folder that was asked for, not the blocking file, and ends
    // with a full stop.
    EXPECT_EQ(error, "Cannot create folder " + folder + ".");
    EXPECT_EQ(readFile(dir.file("blocker")), "not a folder");
}

TEST(ConfigStoreFiles, FailedSaveLeavesTheOldFileWhole)
{
    TempDir dir;
    const std::string path = dir.file("config.json");
    AppConfig old = sample();
    // The old file's bytes are kept in before, so the check after the failed save can compare them
    // byte for byte.
    old.station.slogan = std::string(4000, 'o');
    QString error;
    ASSERT_TRUE(ConfigStore::save(q(path), old, error));
    const std::string before = readFile(path);

    // A file-size limit makes the write fail halfway, whoever runs the test.
    AppConfig bigger = sample();
    bigger.station.slogan = std::string(200000, 'n');
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; ignoring it
    // turns the overrun into a failing write that save has to report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // 64 KiB lies between the old file of about 4000 bytes and the 200000-character slogan, so the
    // new text cannot be written whole.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved200k = ConfigStore::save(q(path), bigger, error);
    // The limit and the handler are restored right after the save, so that no other write in the
    // process runs under the lower limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved200k);
    EXPECT_FALSE(error.isEmpty());
    // The old bytes are intact and no temporary file is left beside them: the folder holds only
    // config.json.
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(QDir(q(dir.path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"config.json"});

    // A folder in the file's place cannot be replaced either.
    ASSERT_TRUE(QDir().mkpath(q(dir.file("taken/config.json"))));
    EXPECT_FALSE(ConfigStore::save(q(dir.file("taken/config.json")), sample(), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(q(dir.file("taken/config.json"))).isDir());
}

TEST(ConfigStoreFiles, BrokenFilesAreSetAsideUnderDatedNames)
{
    TempDir dir;
    const std::string path = dir.file("config.json");
    const QDateTime fixed(QDate(2026, 3, 7), QTime(9, 5, 4));
    const auto clock = [&] { return fixed; };
    QString keptAs = "stale";
    // With no file to move, it fails and clears keptAs.
    EXPECT_FALSE(ConfigStore::keepBrokenFile(q(path), keptAs, clock));  // no file
    EXPECT_TRUE(keptAs.isEmpty());

    // A kept name is the path plus ".broken-" and the clock's time as year-month-day-HHmmss; when
    // that name is taken, -1, -2 and so on are tried.
    const std::string stamp = path + ".broken-2026-03-07-090504";
    const std::string expected[] = {stamp, stamp + "-1", stamp + "-2", stamp + "-3"};
    // Four broken files in the same second: the first gets the bare stamp and each later one the
    // lowest free number, and after each move the original path is gone.
    for (int i = 0; i < 4; ++i) {
        const std::string contents = "broken " + std::to_string(i);
        writeFile(path, contents);
        ASSERT_TRUE(ConfigStore::keepBrokenFile(q(path), keptAs, clock));
        EXPECT_EQ(text(keptAs), expected[i]);
        EXPECT_FALSE(QFileInfo::exists(q(path)));
        EXPECT_EQ(readFile(expected[i]), contents);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(readFile(expected[i]), "broken " + std::to_string(i));  // none overwritten

    // The clock is asked again for every name: a new second starts again without a number.
    int calls = 0;
    // The first call gives 090504 and every later call gives 090505. The bare 090504 name is
    // taken, so the next try asks the clock again and gets 090505 with the next number, -1, which
    // is free, giving ...090505-1.
    const auto moving = [&] { return fixed.addSecs(calls++ == 0 ? 0 : 1); };
    writeFile(path, "moving");
    ASSERT_TRUE(ConfigStore::keepBrokenFile(q(path), keptAs, moving));
    EXPECT_EQ(text(keptAs), path + ".broken-2026-03-07-090505-1");
}

TEST(ConfigStoreFiles, WhenEveryNameIsTakenTheFileStays)
{
    TempDir dir;
    const std::string path = dir.file("config.json");
    const QDateTime fixed(QDate(2026, 3, 7), QTime(23, 59, 59));
    const std::string stamp = path + ".broken-2026-03-07-235959";
    writeFile(stamp, "0");
    // With the bare stamp and every suffix from -1 to -999 taken, the store gives up instead of
    // moving the file to a higher number.
    for (int n = 1; n <= 999; ++n)
        writeFile(stamp + "-" + std::to_string(n), std::to_string(n));
    writeFile(path, "still broken");
    QString keptAs;
    EXPECT_FALSE(ConfigStore::keepBrokenFile(q(path), keptAs, [&] { return fixed; }));
    EXPECT_TRUE(keptAs.isEmpty());
    // The broken file stays where it was, and no kept file is overwritten.
    EXPECT_EQ(readFile(path), "still broken");
    EXPECT_EQ(readFile(stamp + "-999"), "999");
}

TEST(ConfigStoreFiles, KeepBrokenFileUsesTheLocalTime)
{
    TempDir dir;
    const std::string path = dir.file("config.json");
    writeFile(path, "x");
    const QDateTime before = QDateTime::currentDateTime();
    QString keptAs;
    ASSERT_TRUE(ConfigStore::keepBrokenFile(q(path), keptAs));
    const QDateTime after = QDateTime::currentDateTime();
    const QString prefix = q(path) + ".broken-";
    ASSERT_TRUE(keptAs.startsWith(prefix)) << text(keptAs);
    // 17 is the length of yyyy-MM-dd-HHmmss.
    const QDateTime stamped = QDateTime::fromString(keptAs.mid(prefix.size(), 17), "yyyy-MM-dd-HHmmss");
    ASSERT_TRUE(stamped.isValid()) << text(keptAs);
    // The stamp holds whole seconds, so the lower bound drops the milliseconds of the start time.
    // A stamp in another time zone would fall outside before and after wherever the offset is not
    // zero.
    EXPECT_GE(stamped, before.addMSecs(-before.time().msec()));
    EXPECT_LE(stamped, after);
}

// Points XDG_CONFIG_HOME at a private folder, so defaultPath and the former location both resolve
// inside the TempDir. TearDown restores the variable or unsets it, so that later tests in the
// process do not inherit the redirect.
class ConfigStoreLegacy : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = qgetenv("XDG_CONFIG_HOME");
        // Whether the variable was set is kept apart from its value, because an unset variable is
        // restored by unsetting it, not by setting it to empty.
        m_hadValue = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_dir.file("xdg")));
        QDir().mkpath(q(m_dir.file("xdg")));
    }
    void TearDown() override
    {
        if (m_hadValue)
            qputenv("XDG_CONFIG_HOME", m_saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    // The former configuration file, under the same XDG folder as the current one.
    std::string former() const { return m_dir.file("xdg/Kestrelux/Kestrelux/config.json"); }

    TempDir m_dir;
    QByteArray m_saved;
    bool m_hadValue = false;
};

TEST_F(ConfigStoreLegacy, FormerFileIsCopiedOnce)
{
    const QString target = ConfigStore::defaultPath();
    EXPECT_EQ(text(target), m_dir.file("xdg/Quillonwave/Quillonwave/config.json"));
    // With no former file, importLegacyConfig returns false and creates nothing at the target.
    EXPECT_FALSE(ConfigStore::importLegacyConfig(target));  // nothing to take over
    EXPECT_FALSE(QFileInfo::exists(target));

    // After the copy the target holds the same bytes, and the former file stays in place.
    QDir().mkpath(q(m_dir.file("xdg/Kestrelux/Kestrelux")));
    writeFile(former(), R"({"version": 1, "language": "de"})");
    EXPECT_TRUE(ConfigStore::importLegacyConfig(target));
    EXPECT_EQ(readFile(text(target)), R"({"version": 1, "language": "de"})");
    EXPECT_TRUE(QFileInfo::exists(q(former())));  // the former file stays

    writeFile(former(), "changed");
    EXPECT_FALSE(ConfigStore::importLegacyConfig(target));  // a current file is never replaced
    EXPECT_EQ(readFile(text(target)), R"({"version": 1, "language": "de"})");
}

TEST(ConfigStoreFiles, ReadSettingBeforeLoading)
{
    TempDir dir;
    struct Case {
        const char* contents;  // nullptr: no file
        const char* key;
        const char* expected;
    };
    // The language falls back to "auto" when the file is missing, is not JSON, is not an object,
    // or holds a non-string or empty value. Only top-level keys are read, and version is not
    // checked first.
    const Case cases[] = {
        {nullptr, "language", "auto"},
        {"not json", "language", "auto"},
        {"[\"de\"]", "language", "auto"},
        {R"({"language": 5})", "language", "auto"},
        {R"({"language": ""})", "language", "auto"},
        {R"({"language": "de"})", "language", "de"},
        {R"({"language": "de", "formatLocale": "fr_CH"})", "formatLocale", "fr_CH"},
        {R"({"station": {"language": "de"}})", "language", "auto"},  // top level only
        {R"({"version": 7, "language": "nl"})", "language", "nl"},   // read before any version check
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own file name, so the nullptr case, which writes nothing, cannot read
        // a file left by an earlier case.
        const std::string path = dir.file("config" + std::to_string(n++) + ".json");
        if (c.contents) writeFile(path, c.contents);
        EXPECT_EQ(text(ConfigStore::readSetting(q(path), c.key)), c.expected)
            << (c.contents ? c.contents : "none");
    }
}

}  // namespace
}  // namespace kestrelux
