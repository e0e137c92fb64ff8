// File > Import with the files other programs really write: the servers go into config.json and their
// secrets into the credential store (the file store here), after a preview; cancelling changes nothing.
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "config/filecredentialstore.h"
#include "import/settingsimport.h"
#include "tests/gui/modalanswers.h"
#include "tests/gui/windowfixture.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using kestrelux::SettingsImport::Result;
using qwtest::ModalAnswers;

QString fixture(const char* name)
{
    return QStringLiteral(QW_IMPORT_FIXTURES "/") + QString::fromUtf8(name);
}

Result readFixture(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return kestrelux::SettingsImport::read(file.readAll());
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString credentialFile()
{
    return QString::fromStdString(
        kestrelux::FileCredentialStore(kestrelux::FileCredentialStore::defaultFolder()).filePath());
}

kestrelux::AppConfig loadConfig(const QString& path)
{
    kestrelux::AppConfig config;
    QString error;
    EXPECT_TRUE(kestrelux::ConfigStore::load(path, config, error)) << error.toStdString();
    return config;
}

// Picks the program by its place in the list and presses "Choose file...".
ModalAnswers::Step chooseProgram(int index)
{
    return [index](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Import settings");
        const auto radios = dialog->findChildren<QRadioButton*>();
        ASSERT_EQ(radios.size(), 5);
        ASSERT_TRUE(radios[0]->isChecked());
        radios[index]->setChecked(true);
        qwtest::clickLater(dialog, "Choose file...");
    };
}

ModalAnswers::Step pickFile(const QString& path)
{
    return [path](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr) << dialog->metaObject()->className();
        QMetaObject::invokeMethod(
            files,
            [files, path] {
                // Typed into the name field, as a user does.
                auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(name, nullptr);
                name->setText(path);
                QMetaObject::invokeMethod(files, "accept");
            },
            Qt::QueuedConnection);
    };
}

TEST(ImportCommand, EachProgramsFileAddsItsServersWithTheirSecretsAndShowsTheNotes)
{
    struct Case {
        const char* file;
        int program;  // place in the program list
    };
    const Case cases[] = {
        {"butt/three-servers.buttrc", 0},    {"rocket/three-streams.rbroadcast", 1},
        {"obs/custom-auth-service.json", 2}, {"obs/twitch-service.json", 2},
        {"mixxx/icecast2-ogg.bcp.xml", 3},   {"edcast/edcast_0.cfg", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = fixture(c.file);
        const Result expected = readFixture(path);
        ASSERT_TRUE(expected.error.isEmpty()) << expected.error.toStdString();
        ASSERT_FALSE(expected.servers.empty());

        qwtest::WindowSetup setup;
        kestrelux::ServerProfile existing = setup.icecastServer("keep", 8000, "/keep");
        setup.config.servers.push_back(existing);
        setup.config.activeServerId = "keep";
        auto window = setup.open();

        QString title, text;
        {
            ModalAnswers answers(
                {chooseProgram(c.program), pickFile(path), qwtest::recordAndClick(title, text, "Import")});
            window->onImport();
            ASSERT_TRUE(answers.done());
        }

        EXPECT_EQ(title, "Import from " + expected.program);
        EXPECT_TRUE(text.startsWith("This will:\n\n- Add ")) << text.toStdString();
        for (const QString& note : expected.notes) {
            EXPECT_TRUE(text.contains("\n- " + note)) << note.toStdString();
            EXPECT_TRUE(qwtest::logHas(window.get(), "Import: " + note)) << note.toStdString();
        }
        EXPECT_EQ(expected.notes.isEmpty(), !text.contains("Good to know:")) << text.toStdString();
        const QString count = QString::number(expected.servers.size());
        EXPECT_TRUE(qwtest::logHas(window.get(), "Imported from " + expected.program + ": " + count))
            << qwtest::logText(window.get()).toStdString();

        const kestrelux::AppConfig saved = loadConfig(setup.settingsPath);
        ASSERT_EQ(saved.servers.size(), 1 + expected.servers.size());
        EXPECT_EQ(saved.activeServerId, "keep");
        for (size_t i = 0; i < expected.servers.size(); ++i) {
            const kestrelux::ServerProfile& server = saved.servers[1 + i];
            const auto& imported = expected.servers[i];
            EXPECT_FALSE(server.id.empty());
            EXPECT_EQ(server.name, imported.profile.name);
            EXPECT_EQ(server.url, imported.profile.url);
            EXPECT_EQ(server.type, imported.profile.type);
            EXPECT_EQ(kestrelux::readCredential(kestrelux::passwordTarget(server)).value_or("(none)"),
                      imported.password.empty() ? "(none)" : imported.password)
                << server.name;
            EXPECT_EQ(kestrelux::readCredential(kestrelux::streamKeyTarget(server)).value_or("(none)"),
                      imported.streamKey.empty() ? "(none)" : imported.streamKey)
                << server.name;
        }
        if (expected.recording) {
            EXPECT_EQ(saved.recording.directory, expected.recording->directory);
        }
        if (expected.titles) {
            EXPECT_EQ(saved.metadata.filePath, expected.titles->filePath);
        }

        // The same file again: every server is already there and named as skipped, nothing is added.
        ModalAnswers again(
            {chooseProgram(c.program), pickFile(path), qwtest::recordAndClick(title, text, "Import")});
        window->onImport();
        EXPECT_TRUE(text.startsWith("This will:\n\n- Already present, skipped: " +
                                    QString::fromStdString(expected.servers[0].profile.name)))
            << text.toStdString();
        EXPECT_TRUE(qwtest::logHas(window.get(), "Imported from " + expected.program + ": 0"));
        EXPECT_EQ(loadConfig(setup.settingsPath).servers.size(), 1 + expected.servers.size());
    }
}

TEST(ImportCommand, ANewServerBecomesActiveInAnEmptyConfiguration)
{
    qwtest::WindowSetup setup;
    auto window = setup.open();
    QString title, text;
    ModalAnswers answers({chooseProgram(3), pickFile(fixture("mixxx/icecast2-ogg.bcp.xml")),
                          qwtest::recordAndClick(title, text, "Import")});
    window->onImport();
    const kestrelux::AppConfig saved = loadConfig(setup.settingsPath);
    ASSERT_EQ(saved.servers.size(), 1u);
    EXPECT_EQ(saved.activeServerId, saved.servers[0].id);
    EXPECT_EQ(qwtest::serverList(window.get())->topLevelItem(0)->text(0).toStdString(),
              saved.servers[0].name);
}

TEST(ImportCommand, CancellingAnyStepOrARefusedFileChangesNothing)
{
    const QString butt = fixture("butt/three-servers.buttrc");
    qwtest::TempDir dir;
    const QString unknown = QString::fromStdString(dir.file("notes.txt"));
    {
        QFile file(unknown);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("just some notes\n");
    }
    struct Case {
        const char* name;
        std::vector<ModalAnswers::Step> steps;
        const char* warning;  // the text of the last box, or nullptr
    };
    QString title, text;
    const auto cancel = [](QWidget* dialog) { qwtest::clickLater(dialog, "Cancel"); };
    const auto rejectFiles = [](QWidget* dialog) {
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    };
    std::vector<Case> cases;
    cases.push_back({"program dialog", {cancel}, nullptr});
    cases.push_back({"file dialog", {chooseProgram(0), rejectFiles}, nullptr});
    cases.push_back({"preview",
                     {chooseProgram(0), pickFile(butt), qwtest::recordAndClick(title, text, "Cancel")},
                     nullptr});
    cases.push_back({"file no reader knows",
                     {chooseProgram(3), pickFile(unknown), qwtest::recordAndClick(title, text, "OK")},
                     ""});
    // Neither is read: the one has no end, the other no writer.
    const QString endless = QStringLiteral("/dev/zero");
    const QString pipe = QString::fromStdString(dir.file("pipe"));
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    const std::string notAFile = " is not a file but a device, a pipe or a socket. Choose a settings file.";
    const std::string endlessWarning = endless.toStdString() + notAFile;
    const std::string pipeWarning = pipe.toStdString() + notAFile;
    cases.push_back({"an endless device",
                     {chooseProgram(0), pickFile(endless), qwtest::recordAndClick(title, text, "OK")},
                     endlessWarning.c_str()});
    cases.push_back({"a pipe without writer",
                     {chooseProgram(0), pickFile(pipe), qwtest::recordAndClick(title, text, "OK")},
                     pipeWarning.c_str()});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::WindowSetup setup;
        setup.config.servers.push_back(setup.icecastServer("keep", 8000, "/keep"));
        auto window = setup.open();
        const QByteArray configBefore = fileBytes(setup.settingsPath);
        const QByteArray secretsBefore = fileBytes(credentialFile());
        title.clear();
        text.clear();
        const size_t steps = c.steps.size();
        ModalAnswers answers(std::move(c.steps));
        window->onImport();
        EXPECT_EQ(answers.answered(), steps);
        if (c.warning) {
            EXPECT_EQ(title, "Import settings");
            EXPECT_FALSE(text.isEmpty());
            if (*c.warning) {
                EXPECT_EQ(text.toStdString(), c.warning);
            }
            EXPECT_FALSE(text.contains("Good to know")) << "notes only with a file that was read";
        }
        EXPECT_EQ(fileBytes(setup.settingsPath), configBefore);
        EXPECT_EQ(fileBytes(credentialFile()), secretsBefore);
        EXPECT_EQ(window->configuration().servers.size(), 1u);
        EXPECT_FALSE(qwtest::logHas(window.get(), "Imported from"));
    }
}

}  // namespace
