/*
 * Runs the dialog-size program named by QW_SETTINGS_SIZE_CHILD as a child process, once for each
 * screen size, on the offscreen platform with a one-screen layout file. It then compares the
 * "WIDTHxHEIGHT" line the program prints with the expected size.
 */
#include "tests/support/tempdir.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// The dialog wants 860 x 660, keeps 40 x 70 pixels of the available area free, and never goes below
// its minimum of 640 x 400.
TEST(SettingsDialogSize, FitsTheScreenDownToItsMinimum)
{
    struct Case {
        int screenWidth, screenHeight;
        const char* size;
    };
    // Worked cases: at 1024 x 700 the height is 700 - 70 = 630; at 880 x 2000 the width is 880 -
    // 40 = 840; at 600 x 400 both values fall back to the minimum of 640 x 400.
    for (const Case c : {Case{1920, 1080, "860x660"}, Case{1024, 700, "860x630"}, Case{600, 400, "640x400"},
                         Case{880, 2000, "840x660"}}) {
        qwtest::TempDir dir;
        const QString layout = QString::fromStdString(dir.file("screens.json"));
        QFile file(layout);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One screen at the origin, with 96 dpi and a device pixel ratio of 1, so that logical
        // pixels equal screen pixels.
        file.write(QStringLiteral(R"({"screens": [{"name": "only", "x": 0, "y": 0, "width": %1, "height": %2,
            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(c.screenWidth)
                       .arg(c.screenHeight)
                       .toUtf8());
        file.close();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + layout);
        // Points the child's home and configuration folders into the temporary folder, away from
        // the user's own.
        environment.insert("HOME", QString::fromStdString(dir.path()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config")));
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(QW_SETTINGS_SIZE_CHILD), {});
        // Gives the child up to 60 seconds to finish; any standard error output is shown if its
        // exit code is not 0.
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.readAllStandardOutput().trimmed().toStdString(), c.size)
            << c.screenWidth << "x" << c.screenHeight;
    }
}

}  // namespace
