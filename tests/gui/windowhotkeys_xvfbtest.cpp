// The main window on a private X server: a hotkey changed in the settings dialog releases the old key
// grab and takes the new one, pressed with xdotool.
#include "config/configstore.h"
#include "gui/mainwindow/mainwindow.h"
#include "tests/gui/modalanswers.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/xserverenvironment.h"

#include <QApplication>
#include <QKeySequenceEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The whole executable runs on one private X server.
::testing::Environment* const x11Environment = qwtest::addXServerEnvironment("quillonwave");

void press(const char* keys)
{
    const auto [code, output] =
        qwtest::runCommand({"xdotool", "key", keys}, 30s, {"DISPLAY=" + qwtest::XServerEnvironment::display()});
    ASSERT_EQ(code, 0) << output;
}

int hotkeyLines(QWidget* window, const QString& action = QStringLiteral("Record"))
{
    for (auto* view : window->findChildren<QPlainTextEdit*>())
        if (view->accessibleName() == QStringLiteral("Log"))
            return static_cast<int>(view->toPlainText().count(QStringLiteral("Hotkey: ") + action));
    return -1;
}

bool processUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000) return false;  // only bounds a failure
        QTest::qWait(10);
    }
    return true;
}

TEST(WindowHotkeys, ANewRecordKeyFromTheSettingsReplacesTheOldGrab)
{
    QW_REQUIRE_PROGRAM("Xvfb");
    QW_REQUIRE_PROGRAM("xdotool");
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    qwtest::TempDir dir;
    const QString settingsPath = QString::fromStdString(dir.file("config.json"));
    kestrelux::AppConfig config;
    // Not Ctrl+Alt+Fn: the X server keeps those for switching consoles.
    config.hotkeys.record = "Ctrl+Shift+F9";
    // The Connect key stays as it is and marks the end of the presses; with no server ticked, Connect
    // only logs and switches itself off again.
    config.hotkeys.connect = "Ctrl+Shift+F11";
    kestrelux::ServerProfile unticked;
    unticked.id = "s1";
    unticked.url = "http://127.0.0.1:9/live";
    unticked.enabled = false;
    config.servers.push_back(unticked);
    QString error;
    ASSERT_TRUE(kestrelux::ConfigStore::save(settingsPath, config, error));
    kestrelux::gui::MainWindow::Services services;
    services.settingsPath = settingsPath;
    kestrelux::gui::MainWindow window(nullptr, services);
    window.show();

    press("ctrl+shift+F9");
    ASSERT_TRUE(processUntil([&] { return hotkeyLines(&window) == 1; }));

    qwtest::ModalAnswers answers({[](QWidget* dialog) {
        auto* edit = dialog->findChild<QKeySequenceEdit*>("hotkeyRecord");
        ASSERT_NE(edit, nullptr);
        edit->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Shift+F10")));
        qwtest::clickLater(dialog, "OK");
    }});
    window.onSettings();
    ASSERT_TRUE(answers.done());
    EXPECT_EQ(window.configuration().hotkeys.record, "Ctrl+Shift+F10");

    // X delivers in order: once the Connect key after a press has arrived, so has that press.
    press("ctrl+shift+F9");
    press("ctrl+shift+F11");
    ASSERT_TRUE(processUntil([&] { return hotkeyLines(&window, "Connect") == 1; }));
    EXPECT_EQ(hotkeyLines(&window), 1) << "the old key is released";
    press("ctrl+shift+F10");
    press("ctrl+shift+F11");
    ASSERT_TRUE(processUntil([&] { return hotkeyLines(&window, "Connect") == 2; }));
    EXPECT_EQ(hotkeyLines(&window), 2) << "the new key is taken";
}

}  // namespace
