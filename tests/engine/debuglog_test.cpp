/*
 * Tests the process-wide debug log. It covers how the two environment values decide whether the
 * log is on, how registered secrets are masked, the layout of the timestamp, and the file the log
 * keeps: its permissions, symlink refusal, rotation and thread safety. A global environment points
 * TMPDIR at a fresh temporary folder before any test runs. Each fixture test then starts with the
 * log file and its ".1" copy removed, so its first write creates the file anew. Line checks skip
 * the fixed 23-character timestamp at the start of each line.
 */
#include "engine/debuglog.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestrelux {
namespace {

// The log's folder is chosen once per process from TMPDIR, so every test here shares one folder.
class LogFolder : public ::testing::Environment {
public:
    // This runs once, before any test. It must run before anything asks for the log path, because
    // the folder is taken from TMPDIR only once. The final 1 passed to setenv overwrites any
    // TMPDIR inherited from the shell.
    void SetUp() override
    {
        m_dir = std::make_unique<qwtest::TempDir>();
        ::setenv("TMPDIR", m_dir->path().c_str(), 1);
    }
    void TearDown() override { m_dir.reset(); }

private:
    // Holds the shared temporary folder for the whole run. TearDown releases it only after every
    // test has finished.
    std::unique_ptr<qwtest::TempDir> m_dir;
};
// Registers the environment during static initialisation. The framework takes ownership of the new
// object, and the returned pointer is kept only so the call happens.
[[maybe_unused]] const auto* const kLogFolder = ::testing::AddGlobalTestEnvironment(new LogFolder);

class DebugLogFile : public ::testing::Test {
protected:
    // Disabling first lets the file and its rotated copy be removed while nothing holds them open.
    // Re-enabling makes the first write of the test start a fresh file, which the line-count and
    // size checks depend on.
    void SetUp() override
    {
        DebugLog::setEnabled(false);
        std::filesystem::remove(DebugLog::path());
        std::filesystem::remove(DebugLog::path() + ".1");
        DebugLog::setEnabled(true);
    }
    // Leaves the log off, so tests outside this fixture do not append to it.
    void TearDown() override { DebugLog::setEnabled(false); }
};

TEST(DebugLog, SwitchFromEnvironmentValues)
{
    struct Case {
        const char* debug;
        const char* rtmp;
        bool on;
    };
    // An unset or empty value counts as off, and any other value counts as on, even "0". For
    // example, {"0", unset} gives on, while {"", ""} gives off.
    const Case cases[] = {
        {nullptr, nullptr, false}, {"0", nullptr, true}, {"", nullptr, false},
        {"", "1", true},           {nullptr, "0", true}, {"", "", false},
    };
    // When a case fails, the message prints "unset" for a null pointer, so the failing pair can be
    // identified.
    for (const Case& c : cases)
        EXPECT_EQ(DebugLog::switchFromValues(c.debug, c.rtmp), c.on)
            << (c.debug ? c.debug : "unset") << " / " << (c.rtmp ? c.rtmp : "unset");
}

TEST(DebugLog, MaskSecret)
{
    // Each occurrence is replaced by one asterisk per character. "abc" appears once alone and
    // twice inside "abcabc", giving 3 and then 6 asterisks.
    EXPECT_EQ(DebugLog::maskSecret("pw=abc and abcabc", "abc"), "pw=*** and ******");
    // The two adjacent matches of "aa" in "aaaa" give four asterisks, with no overlapping match
    // left over.
    EXPECT_EQ(DebugLog::maskSecret("aaaa", "aa"), "****");
    EXPECT_EQ(DebugLog::maskSecret("nothing", "zz"), "nothing");
    EXPECT_EQ(DebugLog::maskSecret("x", ""), "x");
}

TEST(DebugLog, TimestampFormat)
{
    const std::string stamp = DebugLog::timestamp();
    // The 23 characters are a date with dashes at 4 and 7, a space at 10, a time with colons at 13
    // and 16, and a dot at 19 followed by three more characters.
    ASSERT_EQ(stamp.size(), 23u) << stamp;
    for (size_t i : {4u, 7u})
        EXPECT_EQ(stamp[i], '-');
    EXPECT_EQ(stamp[10], ' ');
    EXPECT_EQ(stamp[13], ':');
    EXPECT_EQ(stamp[16], ':');
    EXPECT_EQ(stamp[19], '.');
}

TEST_F(DebugLogFile, LinesAreOneLineEachWithTagAndMaskedSecrets)
{
    // The secrets are a short one, a longer one that starts with it, a duplicate and an empty one.
    // The expected line shows the longer secret masked whole as 13 asterisks, the later "hunter"
    // as 6, and shows that the duplicate and the empty secret change nothing.
    DebugLog::registerSecret("hunter");
    DebugLog::registerSecret("hunter2secret");
    DebugLog::registerSecret("hunter");
    DebugLog::registerSecret("");
    // The "\r\n" in the message must turn into two spaces, so that each entry stays on a single
    // line.
    DebugLog::write("STREAM", "key hunter2secret then hunter\r\nend");
    const std::string contents = qwtest::readFile(DebugLog::path());
    ASSERT_FALSE(contents.empty());
    // Exactly one newline is expected, the terminator of the single entry.
    EXPECT_EQ(std::count(contents.begin(), contents.end(), '\n'), 1);
    EXPECT_EQ(contents.substr(23), " STREAM key ************* then ******  end\n");
}

TEST_F(DebugLogFile, FileIsPrivateAndLinksAreNotFollowed)
{
    DebugLog::write("APP", "first");
    const std::string path = DebugLog::path();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The file must be readable only by its owner (0600). The check below requires the same of its
    // folder (0700).
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // a link planted in place of the file must not receive lines
    DebugLog::setEnabled(false);
    // The log is switched off and the file replaced by a symlink. Enabling it again then has to
    // open the path anew and meet the link.
    std::filesystem::remove(path);
    qwtest::TempDir other;
    const std::string victim = other.file("victim");
    qwtest::writeFile(victim, "untouched");
    std::filesystem::create_symlink(victim, path);
    DebugLog::setEnabled(true);
    DebugLog::write("APP", "second");
    EXPECT_EQ(qwtest::readFile(victim), "untouched");
    // std::filesystem::remove deletes the link itself, not the file it points to.
    std::filesystem::remove(path);
}

// A file left from before (or made by another program) with others allowed to read it becomes private
// too, and keeps its lines.
TEST_F(DebugLogFile, AnExistingFileReadableByOthersBecomesPrivate)
{
    // The first write creates the log folder, which writeFile below needs.
    DebugLog::write("APP", "creates the folder");
    DebugLog::setEnabled(false);
    const std::string path = DebugLog::path();
    std::filesystem::remove(path);
    qwtest::writeFile(path, "earlier line\n");
    // Mode 0644 lets group and others read the file. Reopening must narrow it to 0600 without
    // emptying it.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    DebugLog::setEnabled(true);
    DebugLog::write("APP", "later line");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string contents = qwtest::readFile(path);
    // rfind with position 0 is a prefix test. The earlier line must still open the file, so the
    // new line was appended.
    EXPECT_EQ(contents.rfind("earlier line\n", 0), 0u) << contents;
    EXPECT_NE(contents.find(" APP later line\n"), std::string::npos) << contents;
}

TEST_F(DebugLogFile, OpenSaysWhyTheFileIsRefused)
{
    struct Case {
        const char* planted;
        const char* reason;  // empty: the log opens
    };
    // Each reason is a message template, where %1 is filled from the first argument. An empty
    // reason means the open is expected to succeed.
    const Case cases[] = {{"nothing", ""},
                          {"a link", "%1 is a link, and links are not followed"},
                          {"a FIFO", "%1: %2"},
                          {"a file in place of the folder", "%1 is not a folder of this user's own"}};
    const std::string oldPath = DebugLog::path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planted);
        // Each case gets a fresh private folder, so only the planted object differs between cases.
        qwtest::TempDir dir;
        const std::string folder = dir.file("logs");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        std::string path = folder + "/quillonwave-debug.log";
        const std::string planted = c.planted;
        if (planted == "a link") std::filesystem::create_symlink(dir.file("elsewhere"), path);
        if (planted == "a FIFO") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        if (planted == "a file in place of the folder") {
            qwtest::writeFile(dir.file("taken"), "a file");
            // A regular file stands where the folder should be. The argument named in the refusal
            // is that file, not the log path.
            path = dir.file("taken") + "/quillonwave-debug.log";
        }
        // Redirects the log to this case's path. The original path is put back after the loop, so
        // later tests use the TMPDIR folder again.
        DebugLog::setPathForTests(path);
        Message why;
        const bool opened = DebugLog::open(why);
        EXPECT_EQ(opened, std::string(c.reason).empty());
        EXPECT_EQ(std::string(why.text ? why.text : ""), c.reason);
        if (!opened) {
            ASSERT_FALSE(why.args.empty());
            EXPECT_EQ(why.args.front().text,
                      planted == "a file in place of the folder" ? dir.file("taken") : path);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere"))) << "the link was followed";
    }
    DebugLog::setPathForTests(oldPath);
}

TEST_F(DebugLogFile, RotatesAtTheSizeLimit)
{
    const std::string path = DebugLog::path();
    DebugLog::write("APP", "creates the folder");
    DebugLog::setEnabled(false);
    // A stale ".1" copy, which rotation must replace.
    qwtest::writeFile(path + ".1", "stale older file");
    {
        // an existing file already at the limit: sparse, so the test stays small on disk
        qwtest::writeFile(path, "");
        // Extends the empty file to exactly the size limit. The file stays sparse, so it costs
        // almost no disk space.
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(DebugLog::kSizeLimitBytes)), 0);
    }
    DebugLog::setEnabled(true);
    DebugLog::write("APP", "goes to the full file");
    // A file exactly at the limit still takes this line: 23 timestamp characters plus the 27 of "
    // APP goes to the full file\n" make the limit plus 50.
    EXPECT_EQ(std::filesystem::file_size(path), DebugLog::kSizeLimitBytes + 23 + 27);
    // The file is now past the limit. After this write it has moved to ".1", and the new line
    // begins a fresh file.
    DebugLog::write("APP", "goes to a fresh file");
    const std::string fresh = qwtest::readFile(path);
    EXPECT_EQ(fresh.substr(23), " APP goes to a fresh file\n");
    const std::string older = path + ".1";
    EXPECT_EQ(std::filesystem::file_size(older), DebugLog::kSizeLimitBytes + 23 + 27);
    EXPECT_TRUE(qwtest::readFile(older).ends_with(" APP goes to the full file\n"));
}

TEST_F(DebugLogFile, LinesFromManyThreadsNeverInterleave)
{
    // Four writers of 200 lines each should leave exactly 800 intact lines. A mixed-up write would
    // break either a line's ending or its tag.
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                DebugLog::write("STREAM", "writer " + std::to_string(t) + " line " + std::to_string(i) + " end");
        });
    for (std::thread& writer : writers)
        writer.join();
    std::istringstream contents(qwtest::readFile(DebugLog::path()));
    std::string line;
    int count = 0;
    while (std::getline(contents, line)) {
        ++count;
        EXPECT_TRUE(line.ends_with(" end")) << line;
        EXPECT_EQ(line.substr(23, 15), " STREAM writer ") << line;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(DebugLogFile, DisablingClosesAndNothingIsWritten)
{
    DebugLog::write("APP", "one");
    DebugLog::setEnabled(false);
    // The log is off, so this line must not reach the file, even though the file still exists.
    DebugLog::write("APP", "two");
    const std::string contents = qwtest::readFile(DebugLog::path());
    EXPECT_NE(contents.find("one"), std::string::npos);
    EXPECT_EQ(contents.find("two"), std::string::npos);
}

TEST(DebugLogSwitch, EnvironmentKeepsTheLogOnAfterDisabling)
{
    struct Case {
        const char* debug;
        const char* rtmpDebug;
        bool written;
    };
    // Passing an empty value sets the variable rather than leaving it unset, and both forms count
    // as off. Only the first and third rows should keep the log on after the probe disables it.
    const Case cases[] = {{"0", "", true}, {"", "", false}, {"", "1", true}};
    for (const Case& c : cases) {
        qwtest::TempDir tmp;
        // The probe runs as a child process because the log reads its switch from the environment.
        // This lets each case set TMPDIR and both variables before that first read.
        const auto [code, out] = qwtest::runCommand(
            {QW_DEBUGLOG_PROBE}, std::chrono::seconds(30),
            {"TMPDIR=" + tmp.path(), std::string("QUILLONWAVE_DEBUG=") + c.debug,
             std::string("QUILLONWAVE_RTMP_DEBUG=") + c.rtmpDebug});
        ASSERT_EQ(code, 0) << out;
        // The probe prints the log path on its first line. The next check requires that path to
        // lie inside this case's own TMPDIR.
        const std::string path = out.substr(0, out.find('\n'));
        EXPECT_EQ(path.rfind(tmp.path(), 0), 0u) << path;
        const bool written = qwtest::readFile(path).find("APP probe line") != std::string::npos;
        EXPECT_EQ(written, c.written) << "QUILLONWAVE_DEBUG=" << c.debug << " QUILLONWAVE_RTMP_DEBUG=" << c.rtmpDebug;
    }
}

}  // namespace
}  // namespace kestrelux
