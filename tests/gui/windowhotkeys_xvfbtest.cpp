// The main window on a private X server: a hotkey changed in the settings dialog releases the old key
// grab and takes the new one, pressed with xdotool.
#include "config/configstore.h"
#include "gui/mainwindow/mainwindow.h"
#include "tests/gui/modalanswers.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/xvfbserver.h"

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

// The whole executable runs on one private X server: QApplication connects to it on construction.
class X11WindowEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qwtest::findProgram("Xvfb").empty()) return;
        m_home = std::make_unique<qwtest::TempDir>();
        ::setenv("HOME", m_home->path().c_str(), 1);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const std::string folder = m_home->file(name);
            ::mkdir(folder.c_str(), 0700);
            ::setenv(name, folder.c_str(), 1);
        }
        if (!m_xvfb.start()) {
            ADD_FAILURE() << m_xvfb.error();
            return;
        }
        ::setenv("DISPLAY", m_xvfb.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Quillonwave"));
        QCoreApplication::setApplicationName(QStringLiteral("Quillonwave"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.49"));
    }
    void TearDown() override
    {
        m_app.reset();
        m_xvfb.stop();
        m_home.reset();
    }
    static std::string display() { return std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""; }

private:
    int m_argc = 1;
    char m_name[16] = "quillonwave";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<qwtest::TempDir> m_home;
    qwtest::XvfbServer m_xvfb;
    std::unique_ptr<QApplication> m_app;
};

::testing::Environment* const x11Environment = ::testing::AddGlobalTestEnvironment(new X11WindowEnvironment);

void press(const char* keys)
{
    const auto [code, output] =
        qwtest::runCommand({"xdotool", "key", keys}, 30s, {"DISPLAY=" + X11WindowEnvironment::display()});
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
