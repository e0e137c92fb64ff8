#pragma once

#include "config/appconfig.h"
#include "config/configstore.h"
#include "config/credentialstore.h"
#include "gui/mainwindow/mainwindow.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qwtest {

// Runs the GUI's events until the condition holds (true) or the deadline passes (false). The deadline
// only bounds a failure.
inline bool processUntil(const std::function<bool()>& condition, int deadlineMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > deadlineMs) return false;
        QTest::qWait(10);
    }
    return true;
}

// A main window on its own config.json and a clock of the test's; its secrets go into the process's
// credential store (the file store: the tests have no session bus).
class WindowSetup {
public:
    WindowSetup() : settingsPath(QString::fromStdString(dir.file("config/config.json"))) {}

    kestrelux::ServerProfile icecastServer(const std::string& id, uint16_t port,
                                           const std::string& mount) const
    {
        kestrelux::ServerProfile server;
        server.id = id;
        server.name = "Server " + id;
        server.url = "http://127.0.0.1:" + std::to_string(port) + mount;
        server.enabled = true;
        return server;
    }

    std::unique_ptr<kestrelux::gui::MainWindow> open()
    {
        QString error;
        if (!kestrelux::ConfigStore::save(settingsPath, config, error)) ADD_FAILURE() << error.toStdString();
        for (const auto& [target, secret] : secrets) {
            std::string why;
            if (!kestrelux::writeCredential(target, secret, why)) ADD_FAILURE() << why;
        }
        kestrelux::gui::MainWindow::Services services;
        services.settingsPath = settingsPath;
        services.now = [this] { return now; };
        services.steadyNow = steadyNow;
        services.makeAudioInput = makeAudioInput;
        services.tuneInServer = tuneInServer;
        services.readImport = readImport;
        services.makeSink = makeSink;
        return std::make_unique<kestrelux::gui::MainWindow>(nullptr, services);
    }

    TempDir dir;
    QString settingsPath;
    kestrelux::AppConfig config;
    std::map<std::string, std::string> secrets;
    QDateTime now = QDateTime(QDate(2026, 12, 7), QTime(9, 0));               // a Monday
    std::function<std::chrono::steady_clock::time_point()> steadyNow;         // empty: the steady clock
    std::function<std::unique_ptr<kestrelux::IAudioInput>()> makeAudioInput;  // empty: the demo input
    std::optional<std::pair<std::string, uint16_t>> tuneInServer;             // empty: TuneIn itself
    // Reads the file of File > Import; empty: the program's own reading.
    kestrelux::gui::MainWindow::ImportReader readImport;
    kestrelux::StreamOutput::SinkFactory makeSink;  // empty: the real connections
};

inline QPushButton* connectButton(QWidget* window)
{
    return window->findChild<QPushButton*>("connectButton");
}
inline QPushButton* recordButton(QWidget* window)
{
    return window->findChild<QPushButton*>("recordButton");
}
inline QTreeWidget* serverList(QWidget* window)
{
    return window->findChild<QTreeWidget*>();
}

inline QString logText(QWidget* window)
{
    for (auto* view : window->findChildren<QPlainTextEdit*>())
        if (view->accessibleName() == QStringLiteral("Log")) return view->toPlainText();
    return {};
}

// With QW_SCREENSHOT_DIR set (scripts/screenshot-panels), saves the widget as drawn under that name.
inline void saveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (!folder.isEmpty()) widget.grab().save(folder + QLatin1Char('/') + name);
}

inline bool logHas(QWidget* window, const QString& text)
{
    return logText(window).contains(text);
}

}  // namespace qwtest
