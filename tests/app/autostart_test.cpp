/*
 * Tests autostart: how the program path is quoted into the command line, that the generated
 * entries pass the desktop-file validator, turning the entry on and off at an explicit or the
 * default path, and the error text when the folder cannot be made. The shared application
 * environment supplies a private home, so XDG_CONFIG_HOME and the default entry lie outside the
 * real user's folders.
 */
#include "app/autostart.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace Autostart = kestrelux::gui::Autostart;

TEST(Autostart, CommandLineQuotesThePath)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"/usr/bin/quillonwave", R"("/usr/bin/quillonwave" --autostart)"},
        {"/home/ann/My Programs/quillonwave", R"("/home/ann/My Programs/quillonwave" --autostart)"},
        {"/opt/a\"b`c$d\\e/q", R"("/opt/a\"b\`c\$d\\e/q" --autostart)"},
        {"/opt/100%/q", R"("/opt/100%%/q" --autostart)"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(Autostart::commandLineFor(QString::fromUtf8(path)).toStdString(), expected) << path;
    // commandLine uses the path of the running test executable.
    EXPECT_EQ(Autostart::commandLine(), Autostart::commandLineFor(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(Autostart::defaultEntryPath(), QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) +
                                                 QStringLiteral("/autostart/Quillonwave.desktop"));
}

TEST(Autostart, EntriesPassTheValidator)
{
    QW_REQUIRE_PROGRAM("desktop-file-validate");
    const qwtest::TempDir dir;
    // The last path adds non-ASCII characters to the quoting cases.
    for (const char* path : {"/usr/bin/quillonwave", "/home/ann/My Programs/quillonwave",
                             "/opt/a\"b`c$d\\e/q", "/opt/100%/q", "/opt/Grüße/q"}) {
        SCOPED_TRACE(path);
        const std::string file = dir.file("Quillonwave.desktop");
        const QByteArray text = Autostart::entryText(Autostart::commandLineFor(QString::fromUtf8(path)));
        qwtest::writeFile(file, text.toStdString());
        const auto [code, output] = qwtest::runCommand({"desktop-file-validate", file});
        // The validator must exit 0 and print nothing, so a warning fails the test as well.
        EXPECT_EQ(code, 0) << output;
        EXPECT_EQ(output, "");
    }
}

TEST(Autostart, EnablingWritesTheEntryAndDisablingRemovesIt)
{
    const qwtest::TempDir dir;
    const QString entry = QString::fromStdString(dir.file("autostart/Quillonwave.desktop"));
    // Preset to a non-empty value to show that a successful call clears it.
    QString error = QStringLiteral("stale");

    EXPECT_FALSE(Autostart::isEnabled(entry));
    // Removing an entry that does not exist counts as success.
    EXPECT_TRUE(Autostart::setEnabled(false, error, entry));  // nothing to remove is fine
    EXPECT_TRUE(error.isEmpty());

    ASSERT_TRUE(Autostart::setEnabled(true, error, entry)) << error.toStdString();
    EXPECT_TRUE(Autostart::isEnabled(entry));
    const std::string text = qwtest::readFile(entry.toStdString());
    // The Exec line must hold the test executable's own path, quoted and followed by --autostart.
    EXPECT_NE(
        text.find("\nExec=\"" + QCoreApplication::applicationFilePath().toStdString() + "\" --autostart\n"),
        std::string::npos)
        << text;

    // A copy of the program elsewhere, or an entry the desktop hid, counts as off until enabled again.
    qwtest::writeFile(entry.toStdString(),
                      Autostart::entryText(Autostart::commandLineFor("/elsewhere/q")).toStdString());
    // An entry whose Exec names another program counts as off.
    EXPECT_FALSE(Autostart::isEnabled(entry));
    ASSERT_TRUE(Autostart::setEnabled(true, error, entry));
    EXPECT_TRUE(Autostart::isEnabled(entry));
    const std::string written = qwtest::readFile(entry.toStdString());
    // Either key with its off value disables the entry.
    for (const char* off : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
        qwtest::writeFile(entry.toStdString(), written + off);
        EXPECT_FALSE(Autostart::isEnabled(entry)) << off;
    }
    // Hidden=false keeps it on, so the value is read, not just the key's presence.
    qwtest::writeFile(entry.toStdString(), written + "Hidden=false\n");
    EXPECT_TRUE(Autostart::isEnabled(entry));

    ASSERT_TRUE(Autostart::setEnabled(false, error, entry));
    // Disabling deletes the file instead of rewriting it.
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(Autostart::isEnabled(entry));
}

TEST(Autostart, AFolderThatCannotBeWrittenGivesTheText)
{
    const qwtest::TempDir dir;
    // A plain file named like the folder makes creating the folder fail.
    qwtest::writeFile(dir.file("autostart"), "a file where the folder should be");
    QString error;
    EXPECT_FALSE(Autostart::setEnabled(true, error,
                                       QString::fromStdString(dir.file("autostart/Quillonwave.desktop"))));
    EXPECT_EQ(error.toStdString(), "The startup list could not be changed.");
}

TEST(Autostart, TheDefaultEntryIsWhereTheDesktopLooks)
{
    QString error;
    // Uses the default path inside the private home and ends disabled, so no entry is left behind.
    ASSERT_TRUE(Autostart::setEnabled(true, error));
    EXPECT_TRUE(QFile::exists(Autostart::defaultEntryPath()));
    EXPECT_TRUE(Autostart::isEnabled());
    ASSERT_TRUE(Autostart::setEnabled(false, error));
    EXPECT_FALSE(Autostart::isEnabled());
}

}  // namespace
