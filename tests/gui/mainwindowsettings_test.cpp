// What accepting the settings dialog does in the running window: secrets, config.json, start at login,
// the restart after a language change, and the streams of deleted servers, against a real icecast2.
#include "app/autostart.h"
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "engine/streamsession.h"
#include "tests/config/faultycredentialstore.h"
#include "tests/gui/modalanswers.h"
#include "tests/gui/windowfixture.h"
#include "tests/support/icecastsuite.h"
#include "tests/support/peerprocess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using qwtest::ModalAnswers;

// Reads a whole file for before-and-after comparisons; a file that cannot be opened gives an empty
// array, so two reads of a missing file still compare equal.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Selects the server of that id on the Servers page and presses Delete; the question comes next.
ModalAnswers::Step deleteServer(const QString& id)
{
    // The step captures the id by copy because it runs later, when the dialog opens. If no row
    // carries that id, the current row is left as it was and Delete acts on whatever is selected.
    return [id](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>("serverList");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == id) list->setCurrentRow(i);
        auto* button = dialog->findChild<QAbstractButton*>("deleteServer");
        ASSERT_NE(button, nullptr);
        // Queued so that the click happens after this step has returned; the confirmation question
        // it raises is then answered by the next step in the list.
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    };
}

ModalAnswers::Step press(const QString& caption)
{
    // Used both for the confirmation question and for the settings dialog's own OK and Cancel,
    // whichever dialog is shown when the step's turn comes.
    return [caption](QWidget* dialog) { qwtest::clickLater(dialog, caption); };
}

// Changes the Program page, then presses OK.
ModalAnswers::Step onProgramPage(const std::function<void(QWidget*)>& edit)
{
    // The edit is copied into the step and runs before OK is queued, so the changed widgets are in
    // place when the dialog is accepted.
    return [edit](QWidget* dialog) {
        edit(dialog);
        qwtest::clickLater(dialog, "OK");
    };
}

// Builds on IcecastSuite for the shared s_icecast server; each test gets its own WindowSetup,
// which holds its servers, secrets and settings path.
class SettingsResult : public qwtest::IcecastSuite {
protected:
    kestrelux::ServerProfile server(const std::string& id, const std::string& mount)
    {
        // Points the profile at the suite's icecast on the given mount and stores the source
        // password under "Quillonwave/server/<id>", the same key the tests later read back with
        // readCredential.
        auto profile = m_setup.icecastServer(id, s_icecast->port(), mount);
        m_setup.secrets["Quillonwave/server/" + id] = s_icecast->options().sourcePassword;
        return profile;
    }

    qwtest::WindowSetup m_setup;
};

TEST_F(SettingsResult, ADeletedServerStopsStreamingAndLosesItsPasswordWhileTheOtherStreamsOn)
{
    // Skips the test when icecast2 is not installed; without it the ASSERT on s_icecast would
    // fail.
    QW_REQUIRE_PROGRAM("icecast2");
    ASSERT_TRUE(s_icecast);
    m_setup.config.servers = {server("keep", "/keep.mp3"), server("gone", "/gone.mp3")};
    auto window = m_setup.open();
    qwtest::connectButton(window.get())->click();
    // Both mounts must be live before any settings change, so that a later drop can only come from
    // the deletion.
    ASSERT_TRUE(qwtest::processUntil([&] {
        return s_icecast->mountIsLive("/keep.mp3") && s_icecast->mountIsLive("/gone.mp3");
    })) << qwtest::logText(window.get()).toStdString();

    // Deleting and then cancelling the dialog changes nothing.
    {
        // Steps: Delete, Yes to the question, then Cancel. The unchanged file bytes, credential
        // and live mount show that a deletion only takes effect when the dialog is accepted.
        const QByteArray before = fileBytes(m_setup.settingsPath);
        ModalAnswers answers({deleteServer("gone"), press("Yes"), press("Cancel")});
        window->onSettings();
        EXPECT_TRUE(answers.done());
        EXPECT_EQ(fileBytes(m_setup.settingsPath), before);
        EXPECT_TRUE(kestrelux::readCredential("Quillonwave/server/gone").has_value());
        EXPECT_TRUE(s_icecast->mountIsLive("/gone.mp3"));
    }

    // The default processing changes too: the remaining stream takes it on air.
    const kestrelux::ProcessingSettings processingBefore = window->configuration().processing;
    // Built once, outside the step, and called inside it, so that one accepted dialog carries both
    // the preset change and the deletion.
    const ModalAnswers::Step deleteOne = deleteServer("gone");
    ModalAnswers answers({[&](QWidget* dialog) {
                              auto* editor = dialog->findChild<QWidget*>("defaultProcessing");
                              ASSERT_NE(editor, nullptr);
                              auto* preset = editor->findChild<QComboBox*>("preset");
                              ASSERT_NE(preset, nullptr);
                              // Moves to the next preset and wraps around: with 3 presets and
                              // index 2, (2 + 1) % 3 gives 0. The result is always a different
                              // preset as long as there are at least two.
                              preset->setCurrentIndex((preset->currentIndex() + 1) % preset->count());
                              deleteOne(dialog);
                          },
                          press("Yes"), press("OK")});
    window->onSettings();
    EXPECT_TRUE(answers.done());
    // Stopping happens in the background, so the test waits for the mount to drop rather than
    // checking at once.
    ASSERT_TRUE(qwtest::processUntil([&] { return !s_icecast->mountIsLive("/gone.mp3"); }));
    EXPECT_TRUE(s_icecast->mountIsLive("/keep.mp3"));
    // Connect stays on because the remaining output is still streaming.
    EXPECT_TRUE(qwtest::connectButton(window.get())->isChecked());
    EXPECT_FALSE(kestrelux::readCredential("Quillonwave/server/gone").has_value());
    EXPECT_EQ(kestrelux::readCredential("Quillonwave/server/keep").value_or(""),
              s_icecast->options().sourcePassword);
    ASSERT_EQ(window->configuration().servers.size(), 1u);
    kestrelux::AppConfig saved;
    QString error;
    ASSERT_TRUE(kestrelux::ConfigStore::load(m_setup.settingsPath, saved, error));
    ASSERT_EQ(saved.servers.size(), 1u);
    EXPECT_EQ(saved.servers[0].id, "keep");
    const QString log = qwtest::logText(window.get());
    EXPECT_TRUE(log.contains("Changed server settings will take effect on the next connection."))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Settings saved.")) << log.toStdString();
    // The deleted server's last report still names it as the user knew it.
    ASSERT_TRUE(qwtest::processUntil([&] { return qwtest::logHas(window.get(), "] Stream stopped."); }))
        << qwtest::logText(window.get()).toStdString();
    EXPECT_TRUE(qwtest::logHas(window.get(), "[Server gone] Stream stopped."))
        << qwtest::logText(window.get()).toStdString();
    EXPECT_FALSE(saved.processing == processingBefore);
    EXPECT_TRUE(saved.processing == window->configuration().processing);
    // Only the kept server's output remains in the session.
    const auto stats = window->streamSession().outputStats();
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].first, "keep");
    // Turns Connect off before the fixture's end.
    qwtest::connectButton(window.get())->click();
}

TEST_F(SettingsResult, AChangedServerStaysOnAirWithItsOldSettingsAndKeepsItsPassword)
{
    QW_REQUIRE_PROGRAM("icecast2");
    ASSERT_TRUE(s_icecast);
    m_setup.config.servers = {server("edit", "/edit.mp3"), server("other", "/other.mp3")};
    auto window = m_setup.open();
    qwtest::connectButton(window.get())->click();
    ASSERT_TRUE(qwtest::processUntil([&] {
        return s_icecast->mountIsLive("/edit.mp3") && s_icecast->mountIsLive("/other.mp3");
    })) << qwtest::logText(window.get()).toStdString();

    // Renames the selected "edit" server and accepts, leaving the password field untouched.
    ModalAnswers answers({[](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>("serverList");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == "edit") list->setCurrentRow(i);
        auto* name = dialog->findChild<QLineEdit*>("serverName");
        ASSERT_NE(name, nullptr);
        name->setText("Renamed");
        qwtest::clickLater(dialog, "OK");
    }});
    window->onSettings();
    EXPECT_TRUE(answers.done());
    ASSERT_EQ(window->configuration().servers.size(), 2u);
    EXPECT_EQ(window->configuration().servers[0].name, "Renamed");
    // Its stream goes on as it was started (the listeners stay); the new settings wait for the next
    // connection, and the log says so.
    const auto sentOf = [&](const std::string& id) {
        // Counts bytes only while the output reports Streaming; any other status gives 0.
        for (const auto& [output, stats] : window->streamSession().outputStats())
            if (output == id && stats.status == kestrelux::StreamStatus::Streaming) return stats.bytesSent;
        return uint64_t{0};
    };
    const uint64_t sentBefore = sentOf("edit");
    ASSERT_GT(sentBefore, 0u);
    // A rise of more than 16000 bytes over the earlier count shows that the output is still
    // sending after the dialog has closed.
    ASSERT_TRUE(qwtest::processUntil([&] { return sentOf("edit") > sentBefore + 16000; }));
    EXPECT_TRUE(s_icecast->mountIsLive("/edit.mp3"));
    EXPECT_TRUE(s_icecast->mountIsLive("/other.mp3"));
    EXPECT_TRUE(qwtest::logHas(window.get(), "Changed server settings will take effect on the next connection."))
        << qwtest::logText(window.get()).toStdString();
    EXPECT_EQ(kestrelux::readCredential("Quillonwave/server/edit").value_or(""),
              s_icecast->options().sourcePassword);
    qwtest::connectButton(window.get())->click();
}

TEST_F(SettingsResult, StartAtLoginFollowsTheCheckBox)
{
    QString error;
    // Disabled first, so that the first pass (on) is a real change; the loop then switches
    // autostart on and off again.
    kestrelux::gui::Autostart::setEnabled(false, error);
    auto window = m_setup.open();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        ModalAnswers answers({onProgramPage([on](QWidget* dialog) {
            auto* box = dialog->findChild<QCheckBox*>("autostart");
            ASSERT_NE(box, nullptr);
            box->setChecked(on);
        })});
        window->onSettings();
        EXPECT_TRUE(answers.done());
        EXPECT_EQ(kestrelux::gui::Autostart::isEnabled(), on);
        const QString line = on ? "Starts when you log in from now on." : "No longer starts when you log in.";
        EXPECT_TRUE(qwtest::logHas(window.get(), line)) << qwtest::logText(window.get()).toStdString();
    }
}

TEST_F(SettingsResult, ANewNumberFormatOffersARestartThatStartsTheProgramAgain)
{
    const QString marker = QString::fromStdString(m_setup.dir.file("restarted"));
    const QString program = QString::fromStdString(m_setup.dir.file("program"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$@\" > '" + marker.toUtf8() + "'\n");
    }
    // Without ExeOwner the script could not be run as the restart program.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString error;
    ASSERT_TRUE(kestrelux::ConfigStore::save(m_setup.settingsPath, m_setup.config, error));
    kestrelux::gui::MainWindow::Services services;
    services.settingsPath = m_setup.settingsPath;
    services.restartProgram = program;
    // Built here instead of through setup.open(), so that restartProgram points at the script.
    kestrelux::gui::MainWindow window(nullptr, services);
    window.show();

    QString title, text;
    ModalAnswers answers({onProgramPage([](QWidget* dialog) {
                              // The number format: the languages on offer depend on the translations
                              // installed.
                              auto* format = dialog->findChild<QComboBox*>("formatLocale");
                              ASSERT_NE(format, nullptr);
                              // At least two entries are needed so that index 1 exists.
                              ASSERT_GT(format->count(), 1);
                              format->setCurrentIndex(1);
                          }),
                          qwtest::recordAndClick(title, text, "Yes")});
    window.onSettings();
    EXPECT_TRUE(answers.done());
    EXPECT_EQ(title, "Restart");
    EXPECT_EQ(text, "The new language or number format is used after a restart. Restart Quillonwave now?");
    EXPECT_TRUE(qwtest::logHas(&window, "Settings saved."));
    // Answering Yes hides the window and runs the program with "--restarted", which the marker
    // then holds.
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(qwtest::processUntil([&] { return QFileInfo(marker).size() > 0; }));
    EXPECT_EQ(fileBytes(marker).trimmed(), "--restarted");
    kestrelux::AppConfig saved;
    ASSERT_TRUE(kestrelux::ConfigStore::load(m_setup.settingsPath, saved, error));
    EXPECT_NE(saved.formatLocale, "auto");
}

// A keyring that refuses the password: the box names the server, leads back to the dialog as the user
// left it, and nothing is saved until the user goes on without the password.
TEST_F(SettingsResult, ARefusedPasswordIsNamedAndTheUserCanGoBack)
{
    // Nothing connects in this test, so nothing needs to serve on port 8000.
    m_setup.config.servers = {m_setup.icecastServer("refused", 8000, "/live.mp3")};
    m_setup.config.servers[0].name = "Night Show";
    QString error;
    ASSERT_TRUE(kestrelux::ConfigStore::save(m_setup.settingsPath, m_setup.config, error));
    // Wraps the real credential store with writes refused, and is handed to the window through
    // services.credentials.
    qwtest::FaultyCredentialStore refusing(kestrelux::credentialStore());
    refusing.refuseWrites = true;
    kestrelux::gui::MainWindow::Services services;
    services.settingsPath = m_setup.settingsPath;
    services.credentials = refusing;
    kestrelux::gui::MainWindow window(nullptr, services);
    const QByteArray before = fileBytes(m_setup.settingsPath);

    // Types the password by keystrokes and renames the server, so the refusal message must name
    // the new, unsaved name.
    const auto typePassword = [](QWidget* dialog) {
        auto* password = dialog->findChild<QLineEdit*>("serverPassword");
        ASSERT_NE(password, nullptr);
        QTest::keyClicks(password, "secret");
        auto* name = dialog->findChild<QLineEdit*>("serverName");
        name->setText("Night Show 2");
        qwtest::clickLater(dialog, "OK");
    };
    QString title, text, typedAgain;
    {
        // Steps: fill in and accept, answer "Not saved" with "Back to the settings", then read the
        // password in the dialog that reopens and cancel it.
        ModalAnswers back({typePassword, qwtest::recordAndClick(title, text, "Back to the settings"),
                           [&typedAgain](QWidget* dialog) {
                               typedAgain = dialog->findChild<QLineEdit*>("serverPassword")->text();
                               qwtest::clickLater(dialog, "Cancel");
                           }});
        window.onSettings();
        EXPECT_TRUE(back.done()) << back.answered();
    }
    EXPECT_EQ(title, "Not saved");
    EXPECT_TRUE(text.contains("Password for Night Show 2 not saved: refused")) << text.toStdString();
    EXPECT_EQ(typedAgain, "secret");
    // Going back and cancelling saves nothing: the file bytes and the window's server name are
    // both unchanged.
    EXPECT_EQ(fileBytes(m_setup.settingsPath), before);
    EXPECT_EQ(window.configuration().servers[0].name, "Night Show");

    // The same edit, this time answered with "Save without them", so the settings are saved
    // without the password.
    ModalAnswers onward({typePassword, press("Save without them")});
    window.onSettings();
    EXPECT_TRUE(onward.done()) << onward.answered();
    EXPECT_EQ(window.configuration().servers[0].name, "Night Show 2");
    EXPECT_TRUE(qwtest::logHas(&window, "Password for Night Show 2 not saved: refused"));
    EXPECT_TRUE(qwtest::logHas(&window, "Settings saved."));
    // No credential is stored under the password target of the renamed server.
    EXPECT_FALSE(kestrelux::readCredential(kestrelux::passwordTarget(window.configuration().servers[0])));
}

}  // namespace
