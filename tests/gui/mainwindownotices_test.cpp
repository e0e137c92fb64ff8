// The window's notices after start (a crash of the last run, what is new), the update check with the
// download and the installer that runs once the program has ended, and the About box.
#include "app/crashhandler.h"
#include "app/updatechecker.h"
#include "tests/gui/modalanswers.h"
#include "tests/gui/urlcatcher.h"
#include "tests/gui/windowfixture.h"
#include "tests/support/httpsstandin.h"
#include "tests/support/peerprocess.h"
#include "tests/support/testca.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QStandardPaths>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Calls back for each widget shown while it lives.
class ShowWatch final : public QObject {
public:
    explicit ShowWatch(std::function<void(QWidget*)> shown) : m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }
    ~ShowWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) m_shown(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget*)> m_shown;
};

using kestrelux::gui::MainWindow;
using qwtest::ModalAnswers;

void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    // Written out first: the write at closing would set the time again.
    file.flush();
    if (modified.isValid()) file.setFileTime(modified, QFileDevice::FileModificationTime);
}

int occurrences(const QString& text, const QString& part)
{
    return static_cast<int>(text.count(part));
}

TEST(StartupNotices, ACrashOfTheLastRunIsReportedOnceNamingTheNewestReport)
{
    const QString folder = kestrelux::crashDumpFolder();
    QDir(folder).removeRecursively();
    QSettings().remove(QStringLiteral("crash"));
    const QDateTime now = QDateTime::currentDateTime();
    writeFile(folder + "/Quillonwave-1.0.49-20261201-100000.dmp", "older", now.addSecs(-7200));
    const QString newest = folder + "/Quillonwave-1.0.49-20261201-110000.dmp";
    writeFile(newest, "newer", now.addSecs(-3600));

    qwtest::WindowSetup setup;
    auto window = setup.open();
    window->show();
    // The notice is not modal: the window stays usable while it is shown.
    QMessageBox* notice = nullptr;
    ASSERT_TRUE(qwtest::processUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) notice = box;
        return notice != nullptr;
    }));
    EXPECT_FALSE(notice->isModal());
    EXPECT_EQ(notice->windowTitle(), "Quillonwave");
    EXPECT_EQ(notice->icon(), QMessageBox::Warning);
    EXPECT_TRUE(
        notice->text().startsWith("Quillonwave stopped unexpectedly the last time it ran. Sorry about "
                                  "that.\n\nA crash report was saved on this computer; nothing is sent "
                                  "by itself. If you send it to us through the contact page on " +
                                  kestrelux::gui::updateHost()))
        << notice->text().toStdString();
    QStringList captions;
    for (QAbstractButton* button : notice->buttons())
        captions << button->text().remove(u'&');
    EXPECT_TRUE(captions.contains("Show crash report")) << captions.join(',').toStdString();
    const QString line =
        "Quillonwave stopped unexpectedly last time. Crash report: " + QDir::toNativeSeparators(newest);
    EXPECT_EQ(occurrences(qwtest::logText(window.get()), line), 1)
        << qwtest::logText(window.get()).toStdString();

    // "Show crash report" opens the folder in the file manager; the box then goes and is deleted.
    QPointer<QMessageBox> closed(notice);
    {
        qwtest::UrlCatcher files;
        for (QAbstractButton* button : notice->buttons())
            if (button->text().remove(u'&') == "Show crash report") button->click();
        ASSERT_EQ(files.urls.size(), 1);
        EXPECT_EQ(files.urls[0], QUrl::fromLocalFile(folder));
    }
    ASSERT_TRUE(qwtest::processUntil([&] { return closed.isNull(); }));
    // The same reports give no second notice, neither now nor at the next start.
    window->reportPreviousCrash();
    window.reset();
    auto next = setup.open();
    next->reportPreviousCrash();
    EXPECT_FALSE(qwtest::logHas(next.get(), "stopped unexpectedly"));
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox*>(widget), nullptr);
}

TEST(StartupNotices, WhatIsNewIsShownOnceAfterAVersionChange)
{
    struct Case {
        const char* name;
        const char* lastRun;  // nullptr: first run
        const char* file;
        bool shown;
    };
    const char* const withSection =
        "## 1.0.50\n- later\n\n## 1.0.49\n- Faster start\n- Opus at 48 kHz\n\n## 1.0.48\n- old\n";
    const Case cases[] = {
        {"first run", nullptr, withSection, false},
        {"same version again", "1.0.49", withSection, false},
        {"after an update", "1.0.48", withSection, true},
        {"no section for this version", "1.0.48", "## 1.0.48\n- old\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::WindowSetup setup;
        const QString notes = QString::fromStdString(setup.dir.file("WHATS_NEW.md"));
        writeFile(notes, c.file);
        {
            QSettings settings;
            if (c.lastRun)
                settings.setValue("ui/lastRunVersion", c.lastRun);
            else
                settings.remove("ui/lastRunVersion");
        }
        auto window = [&] {
            QString error;
            EXPECT_TRUE(kestrelux::ConfigStore::save(setup.settingsPath, setup.config, error));
            MainWindow::Services services;
            services.settingsPath = setup.settingsPath;
            services.whatsNewPath = notes;
            return std::make_unique<MainWindow>(nullptr, services);
        }();
        QString title, text;
        ModalAnswers answers({qwtest::recordAndClick(title, text, "OK")});
        window->showWhatsNewOnce();
        EXPECT_EQ(answers.answered(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(title, "What's new");
            EXPECT_EQ(text,
                      QString::fromUtf8(
                          "What's new in Quillonwave 1.0.49:\n\u2022 Faster start\n\u2022 Opus at 48 kHz"));
        }
        EXPECT_EQ(QSettings().value("ui/lastRunVersion").toString(), "1.0.49");
        // Once only, also when the window's own timer comes round.
        window->showWhatsNewOnce();
        EXPECT_EQ(answers.answered(), c.shown ? 1u : 0u);
    }
}

TEST(AboutBox, NamesTheVersionAndSaysWhenTheNoticesFileIsMissing)
{
    ASSERT_FALSE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/THIRD-PARTY-NOTICES.txt"));
    qwtest::WindowSetup setup;
    auto window = setup.open();
    QString aboutText, missingTitle, missingText;
    ModalAnswers answers({
        [&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            aboutText = box->text();
            EXPECT_EQ(box->windowTitle(), "About Quillonwave");
            auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(label, nullptr);
            EXPECT_FALSE(label->openExternalLinks());
            QMetaObject::invokeMethod(
                label, [label] { emit label->linkActivated("notice"); }, Qt::QueuedConnection);
        },
        qwtest::recordAndClick(missingTitle, missingText, "OK"),
        [](QWidget* dialog) { qwtest::clickLater(dialog, "OK"); },
    });
    window->onAbout();
    EXPECT_TRUE(answers.done());
    EXPECT_TRUE(aboutText.startsWith("<b>Quillonwave 1.0.49</b><br><br>Stream encoder for internet radio."))
        << aboutText.toStdString();
    EXPECT_TRUE(aboutText.contains("https://" + kestrelux::gui::updateHost())) << aboutText.toStdString();
    EXPECT_EQ(missingTitle, "Quillonwave");
    EXPECT_TRUE(
        missingText.startsWith("THIRD-PARTY-NOTICES.txt is part of the installed program and was not found"))
        << missingText.toStdString();
}

// The maker's site and its download host, served over HTTPS with a test authority; the installer is a
// script that leaves a marker when it runs.
class UpdateInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("openssl");
        ASSERT_TRUE(m_ca.ok()) << m_ca.error();
        m_ca.trustCa();
        ASSERT_TRUE(m_server.start(m_ca, {maker(), "downloads." + maker()}));
        m_server.routeClientHere();
        QSettings().remove("updates");
        m_marker = QString::fromStdString(m_setup.dir.file("installer-ran"));
        m_installer = "#!/bin/sh\necho \"$0\" > '" + m_marker.toUtf8() + "'\n";
        QDir(installerFolder()).removeRecursively();
    }
    void TearDown() override
    {
        QSettings().remove("updates");
        kestrelux::gui::takePendingInstaller();
    }

    static std::string maker() { return kestrelux::gui::updateHost().toStdString(); }
    static QString installerFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/updates";
    }

    void offer(const QByteArray& checksumOf)
    {
        const std::string sha =
            QCryptographicHash::hash(checksumOf, QCryptographicHash::Sha256).toHex().toStdString();
        m_server.on(maker(), kestrelux::gui::manifestPath(),
                    {{200, R"({"version": "1.2.0", "download": "https://downloads.)" + maker() +
                               R"(/quillonwave-1.2.0.run", "sha256": ")" + sha +
                               R"(", "notes": ["Faster start"]})"}});
        m_server.on("downloads." + maker(), "/quillonwave-1.2.0.run",
                    {{200, m_installer.toStdString(), "application/octet-stream"}});
    }

    qwtest::TestCa m_ca;
    qwtest::HttpsStandIn m_server;
    qwtest::WindowSetup m_setup;
    QString m_marker;
    QByteArray m_installer;
};

TEST_F(UpdateInstallTest, TheCheckOffersTheVersionAndItsInstallerRunsAfterTheProgramEnds)
{
    offer(m_installer);
    auto window = m_setup.open();
    window->show();

    // The background check: logged once per version, and the offer stays in the status bar.
    window->checkForUpdatesInBackground();
    const QString available =
        "Quillonwave 1.2.0 is available. Click \"New version\" at the bottom of the window";
    ASSERT_TRUE(qwtest::processUntil([&] { return qwtest::logHas(window.get(), available); }));
    QLabel* offerLabel = nullptr;
    for (QLabel* label : window->statusBar()->findChildren<QLabel*>())
        if (label->text().contains("New version: 1.2.0")) offerLabel = label;
    ASSERT_NE(offerLabel, nullptr);
    EXPECT_TRUE(offerLabel->isVisible());
    EXPECT_EQ(offerLabel->toolTip(), "Quillonwave 1.2.0 is available. Click to download and install it.");
    // The second check's answer refreshes the link; the notice would be logged in the same step.
    QSettings().remove("updates/lastCheck");
    offerLabel->clear();
    window->checkForUpdatesInBackground();
    ASSERT_TRUE(qwtest::processUntil([&] { return offerLabel->text().contains("New version: 1.2.0"); }));
    EXPECT_EQ(m_server.requests().size(), 2u);
    EXPECT_EQ(occurrences(qwtest::logText(window.get()), available), 1);

    // Switching update checks off in the settings hides the offer; on again shows it.
    for (const bool on : {false, true}) {
        ModalAnswers answers({[on](QWidget* dialog) {
            auto* box = dialog->findChild<QCheckBox*>("checkForUpdates");
            ASSERT_NE(box, nullptr);
            box->setChecked(on);
            qwtest::clickLater(dialog, "OK");
        }});
        window->onSettings();
        EXPECT_TRUE(answers.done());
        EXPECT_EQ(offerLabel->isVisible(), on);
    }

    // The interactive check offers it; "Download and install" fetches, verifies and closes the window.
    QString title, text;
    ModalAnswers answers({qwtest::recordAndClick(title, text, "Download and install")});
    window->onCheckForUpdates();
    ASSERT_TRUE(qwtest::processUntil([&] { return answers.done() && !window->isVisible(); }));
    EXPECT_EQ(title, "Check for updates");
    EXPECT_EQ(text, QString::fromUtf8("Quillonwave 1.2.0 is available. You have 1.0.49.\n\nWhat's new in "
                                      "Quillonwave 1.2.0:\n\u2022 Faster start"));
    const QString installer = installerFolder() + "/Quillonwave-1.2.0-setup.exe";
    EXPECT_TRUE(QFileInfo(installer).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(m_marker)) << "the installer must wait for the program's end";

    // What the program does once its event loop has ended.
    window.reset();
    ASSERT_TRUE(kestrelux::gui::startPendingInstaller());
    ASSERT_TRUE(qwtest::processUntil([&] { return QFileInfo(m_marker).size() > 0; }));
    QFile marker(m_marker);
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll().trimmed(), installer.toUtf8());
}

TEST_F(UpdateInstallTest, ADownloadThatDoesNotMatchItsChecksumInstallsNothing)
{
    offer("something else");
    auto window = m_setup.open();
    window->show();
    QString title, text, errorTitle, error;
    ModalAnswers answers({qwtest::recordAndClick(title, text, "Download and install"),
                          qwtest::recordAndClick(errorTitle, error, "OK")});
    window->onCheckForUpdates();
    ASSERT_TRUE(qwtest::processUntil([&] { return answers.done() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(errorTitle, "Download and install");
    EXPECT_TRUE(error.contains("does not match the checksum")) << error.toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(kestrelux::gui::startPendingInstaller());
    EXPECT_TRUE(QDir(installerFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(UpdateInstallTest, AnInteractiveCheckSaysWhenTheNewestVersionRuns)
{
    m_server.on(maker(), kestrelux::gui::manifestPath(), {{200, R"({"version": "1.0.49"})"}});
    auto window = m_setup.open();
    QString title, text;
    ModalAnswers answers({qwtest::recordAndClick(title, text, "OK")});
    window->onCheckForUpdates();
    // A second request while the first runs does nothing.
    window->onCheckForUpdates();
    ASSERT_TRUE(qwtest::processUntil([&] { return answers.done() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(text, "You have the newest version of Quillonwave (1.0.49).");
    EXPECT_EQ(m_server.requests().size(), 1u);
}

// The system ends the program while the installer comes in: the download is given up at once and
// nothing is installed, and no box waits for an answer.
TEST_F(UpdateInstallTest, AnExitDuringTheDownloadGivesItUpAndInstallsNothing)
{
    offer(m_installer);
    const std::string target = "/quillonwave-1.2.0.run";
    m_server.on("downloads." + maker(), target,
                {qwtest::HttpsStandIn::Reply::trickling(1 << 20, "application/octet-stream")});
    auto window = m_setup.open();
    window->show();
    // The download runs in the dialog's own event loop: the signal comes from a timer there.
    QTimer signal;
    signal.setInterval(10);
    QObject::connect(&signal, &QTimer::timeout, [&] {
        for (const auto& request : m_server.requests())
            if (request.target == target) {
                signal.stop();
                window->exitOnSignal(QStringLiteral("SIGTERM"));
            }
    });
    signal.start();
    QString title, text;
    ModalAnswers answers({qwtest::recordAndClick(title, text, "Download and install")});
    window->onCheckForUpdates();
    ASSERT_TRUE(qwtest::processUntil([&] { return window->hasShutDown(); }));
    EXPECT_TRUE(answers.done());
    EXPECT_EQ(answers.progressTitles, QStringList{"Download and install"});
    EXPECT_FALSE(kestrelux::gui::startPendingInstaller());
    EXPECT_TRUE(QDir(installerFolder()).entryList(QDir::Files).isEmpty());
}

// The exit comes after the installer's last byte, while it is checked and put in place: the download is
// complete and sound, and still nothing may start once the program has ended.
TEST_F(UpdateInstallTest, AnExitAfterTheLastByteOfTheDownloadStartsNoInstaller)
{
    offer(m_installer);
    auto window = m_setup.open();
    window->show();
    bool signalled = false;
    // The worker reports 80 % once every byte is in, just before its check and its rename; its reports
    // reach the bar only after the dialog has shown.
    ShowWatch watch([&](QWidget* shown) {
        auto* dialog = qobject_cast<QProgressDialog*>(shown);
        auto* bar = dialog ? dialog->findChild<QProgressBar*>() : nullptr;
        if (!bar) return;
        QObject::connect(bar, &QProgressBar::valueChanged, window.get(), [&](int percent) {
            if (percent < 80 || signalled) return;
            signalled = true;
            window->exitOnSignal(QStringLiteral("SIGTERM"));
        });
    });
    QString title, text;
    ModalAnswers answers({qwtest::recordAndClick(title, text, "Download and install")});
    window->onCheckForUpdates();
    ASSERT_TRUE(qwtest::processUntil([&] { return window->hasShutDown(); }));
    EXPECT_TRUE(signalled);
    EXPECT_FALSE(kestrelux::gui::startPendingInstaller());
}

}  // namespace
