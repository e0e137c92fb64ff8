/*
 * Tests the crash handler by running the crashchild helper (QW_CRASH_CHILD) as a separate process,
 * because every case must really crash or install. Checks cover report names, header, section
 * order and ending, pruning to the ten newest reports at installation, and the crash/lastSeen mark
 * that takeNewCrashDumps advances. They also cover the cases where the report folder cannot be
 * made or written. The mark lives in QSettings inside the private home, so each test clears it
 * before relying on a first call that lists everything.
 */
#include "app/crashhandler.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace kestrelux;

// The crashes subfolder does not exist yet, so the handler or the helpers below must create it.
QString folderOf(const qwtest::TempDir& dir)
{
    return QString::fromStdString(dir.file("crashes"));
}

// The file is opened only because setFileTime needs an open file. A failed ASSERT returns from
// this helper, not from the test.
void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Only the name and modification time matter for listing and pruning; the content is filler.
void makeFile(const QString& path, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    qwtest::writeFile(path.toStdString(), "old report\n");
    setModified(path, modified);
}

// Returns "not started" or "still running" on failure; neither equals any expected state, so the
// comparison fails with a readable value. The 60 s limit leaves room for the deep recursion of
// stack-overflow.
std::string runChild(const QString& folder, const char* mode)
{
    qwtest::PeerProcess child;
    if (!child.start({QW_CRASH_CHILD, folder.toStdString(), mode})) return "not started";
    if (!qwtest::waitUntil([&] { return !child.running(); }, 60s)) return "still running";
    return child.state();
}

// The state text expected from runChild when the child ends by this signal.
std::string killedBy(int signal)
{
    return "killed by signal " + std::to_string(signal);
}

class CrashHandlerTest : public ::testing::Test {
protected:
    // With no mark, the first takeNewCrashDumps lists every report.
    void SetUp() override { QSettings().remove(QStringLiteral("crash/lastSeen")); }
};

struct CrashCase {
    const char* mode;
    int signal;
    std::vector<std::string> lines;  // each must begin a line of the report
};

TEST_F(CrashHandlerTest, EachCrashLeavesOneWholeReportListedOnce)
{
    // abort, terminate and pure-call all end in SIGABRT. For stack-overflow the signal code
    // varies, so only the prefix is checked. second-thread must still leave a single report.
    const std::vector<CrashCase> cases = {
        {"null-write", SIGSEGV, {"Signal: SIGSEGV (11), code 1\n", "Address: 0x0000000000000000\n"}},
        {"abort", SIGABRT, {"Signal: SIGABRT (6), code -6\n", "Code: 0xE0004B51 (abort)\n", "Address: 0x"}},
        {"terminate", SIGABRT, {"Signal: SIGABRT (6), code -6\n", "Code: 0xE0004B51 (abort)\n"}},
        {"pure-call", SIGABRT, {"Signal: SIGABRT (6), code -6\n", "Code: 0xE0004B51 (abort)\n"}},
        {"stack-overflow", SIGSEGV, {"Signal: SIGSEGV (11), code "}},
        {"second-thread", SIGSEGV, {"Signal: SIGSEGV (11), code 1\n", "Address: 0x0000000000000000\n"}},
    };
    // Captures the timestamp in the name for the time-window checks below.
    const QRegularExpression name(QStringLiteral("^Quillonwave-1\\.0\\.49-(\\d{8}-\\d{6})\\.dmp$"));
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // Cleared for each case, because the takeNewCrashDumps calls at the end of the previous
        // case set the mark.
        QSettings().remove(QStringLiteral("crash/lastSeen"));
        const qwtest::TempDir dir;
        const QString folder = folderOf(dir);
        // One second of margin each side. The name carries whole seconds, so the lower bound drops
        // its milliseconds below: a start of 12:00:01.700 gives a bound of 12:00:00.000, and a
        // report named 120001 passes.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        EXPECT_EQ(runChild(folder, c.mode), killedBy(c.signal));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        const QFileInfoList reports = listCrashDumps(folder);
        ASSERT_EQ(reports.size(), 1);
        const QRegularExpressionMatch match = name.match(reports.first().fileName());
        ASSERT_TRUE(match.hasMatch()) << reports.first().fileName().toStdString();
        const QDateTime written = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        EXPECT_GE(written, before.addMSecs(-before.time().msec()));
        EXPECT_LE(written, after);

        const std::string report = qwtest::readFile(reports.first().absoluteFilePath().toStdString());
        // rfind at position 0 acts as a starts-with check.
        EXPECT_EQ(report.rfind("Quillonwave crash report\nVersion: 1.0.49\nTime: ", 0), 0u) << report;
        for (const std::string& line : c.lines)
            EXPECT_NE(report.find("\n" + line), std::string::npos) << line;
        const size_t registers = report.find("\nRegisters:\n");
        const size_t backtrace = report.find("\nBacktrace:\n");
        const size_t maps = report.find("\nMemory map:\n");
        ASSERT_NE(registers, std::string::npos);
        ASSERT_NE(backtrace, std::string::npos);
        ASSERT_NE(maps, std::string::npos);
        // Registers must come before Backtrace, and Backtrace before Memory map.
        EXPECT_LT(registers, backtrace);
        EXPECT_LT(backtrace, maps);
        EXPECT_NE(report.find("  rip 0x"), std::string::npos);
        EXPECT_NE(report.substr(backtrace, maps - backtrace).find("crashchild("), std::string::npos)
            << report;
        EXPECT_NE(report.find("[stack]", maps), std::string::npos);
        // The report ends exactly with the end marker, so it was written through to the end.
        EXPECT_EQ(report.size() - report.rfind("\nEnd of report.\n"),
                  std::string("\nEnd of report.\n").size());

        // The first call returns the new report and moves the mark; the second finds nothing
        // newer.
        EXPECT_EQ(takeNewCrashDumps(folder), QStringList{reports.first().absoluteFilePath()});
        EXPECT_TRUE(takeNewCrashDumps(folder).isEmpty());
    }
}

TEST_F(CrashHandlerTest, InstallationKeepsTheTenNewestReportsAndOtherFiles)
{
    const qwtest::TempDir dir;
    const QString folder = folderOf(dir);
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    // Twelve reports one minute apart; names and modification times both grow with i. The number
    // inside the name changes with i % 10, so reports with differing names are all counted as
    // dumps.
    for (int i = 0; i < 12; ++i)
        makeFile(folder + QStringLiteral("/Quillonwave-1.0.4%1-20260101-0000%2.dmp")
                              .arg(i % 10)
                              .arg(i, 2, 10, QChar('0')),
                 start.addSecs(i * 60));
    // Older than every report, yet kept: pruning touches only names ending in .dmp.
    makeFile(folder + QStringLiteral("/notes.txt"), start.addSecs(-600));
    makeFile(folder + QStringLiteral("/Quillonwave-old.dmp.txt"), start.addSecs(-600));

    // In install mode the child returns right after installing, so any pruning happens at
    // installation.
    EXPECT_EQ(runChild(folder, "install"), "exited with code 0");

    const QFileInfoList kept = listCrashDumps(folder);
    ASSERT_EQ(kept.size(), 10);
    // The newest (i = 11) is listed first and i = 2 is last, so the two oldest were deleted.
    EXPECT_TRUE(kept.first().fileName().endsWith(QStringLiteral("-000011.dmp")));
    EXPECT_TRUE(kept.last().fileName().endsWith(QStringLiteral("-000002.dmp")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Quillonwave-old.dmp.txt")));
}

TEST_F(CrashHandlerTest, NewReportsAreThoseAfterTheLastSeenMark)
{
    const qwtest::TempDir dir;
    const QString folder = folderOf(dir);
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    const QString older = folder + QStringLiteral("/Quillonwave-1.0.49-20231114-221320.dmp");
    const QString newer = folder + QStringLiteral("/Quillonwave-1.0.49-20231114-221400.dmp");
    makeFile(older, base);
    makeFile(newer, base.addSecs(40));

    // The first call ever lists everything, newest first.
    EXPECT_EQ(takeNewCrashDumps(folder), (QStringList{newer, older}));
    // The mark holds the newest listed report's modification time, in milliseconds since the
    // epoch.
    EXPECT_EQ(QSettings().value(QStringLiteral("crash/lastSeen")).toLongLong(),
              base.addSecs(40).toMSecsSinceEpoch());
    EXPECT_TRUE(takeNewCrashDumps(folder).isEmpty());

    // A report exactly as old as the mark is not new; one a millisecond younger is.
    const QString same = folder + QStringLiteral("/Quillonwave-1.0.49-20231114-221401.dmp");
    // The same time as the mark is not newer, so the comparison is strict.
    makeFile(same, base.addSecs(40));
    EXPECT_TRUE(takeNewCrashDumps(folder).isEmpty());
    setModified(same, base.addSecs(40).addMSecs(1));
    EXPECT_EQ(takeNewCrashDumps(folder), QStringList{same});
}

TEST_F(CrashHandlerTest, AFolderThatCannotBeMadeInstallsNothing)
{
    const qwtest::TempDir dir;
    qwtest::writeFile(dir.file("file"), "not a folder");
    // The parent path is a regular file, so the folder can never be created.
    const QString folder = QString::fromStdString(dir.file("file")) + QStringLiteral("/crashes");
    // Without our handler the fault ends the process as it would anyway (or the sanitizer reports it).
    const std::string state = runChild(folder, "null-write");
    // Only a clean exit is ruled out, because an uncaught signal and a sanitizer exit give
    // different states.
    EXPECT_NE(state, "exited with code 0");
    EXPECT_TRUE(listCrashDumps(folder).isEmpty());
    // Nothing but the original file appears in the temporary folder.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("file")});
}

TEST_F(CrashHandlerTest, AReportThatCannotBeWrittenLetsTheCrashGoOn)
{
    const qwtest::TempDir dir;
    const QString folder = folderOf(dir);
    // The child replaces the folder with a file before faulting, and the handler still lets
    // SIGSEGV end the process.
    EXPECT_EQ(runChild(folder, "folder-gone"), killedBy(SIGSEGV));
    EXPECT_TRUE(QFileInfo(folder).isFile());
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("crashes")});
}

TEST_F(CrashHandlerTest, TheFolderIsBesideTheConfiguration)
{
    // The folder sits under XDG_CONFIG_HOME in organization and application subfolders; the
    // environment gives both the same name.
    EXPECT_EQ(crashDumpFolder(), QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) +
                                     QStringLiteral("/Quillonwave/Quillonwave/crashes"));
}

}  // namespace
