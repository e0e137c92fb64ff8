// File > Import with the files other programs really write: the servers go into config.json and their
// secrets into the credential store (the file store here), after a preview; cancelling changes nothing.
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "config/filecredentialstore.h"
#include "import/settingsfile.h"
#include "import/settingsimport.h"
#include "tests/gui/modalanswers.h"
#include "tests/gui/windowfixture.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using kestrelux::SettingsImport::Result;
using qwtest::ModalAnswers;

// Joins the name to the fixture folder that the build passes in QW_IMPORT_FIXTURES; the name may
// hold a subfolder, as in "butt/three-servers.buttrc".
QString fixture(const char* name)
{
    return QStringLiteral(QW_IMPORT_FIXTURES "/") + QString::fromUtf8(name);
}

// Reads the file with the same reader the import uses, so its Result is the expectation the GUI
// run is checked against; a failed open fails the test but still reads empty bytes.
Result readFixture(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return kestrelux::SettingsImport::read(file.readAll());
}

// Gives an empty array when the file is missing or unreadable, so before-and-after comparisons
// also hold while the credential file does not exist yet.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file that the file credential store writes in its default folder; comparing its bytes shows
// whether any secret was written.
QString credentialFile()
{
    return QString::fromStdString(
        kestrelux::FileCredentialStore(kestrelux::FileCredentialStore::defaultFolder()).filePath());
}

// Reads the configuration back from disk, so the checks see what was saved rather than the
// window's memory; a failed load fails the test and returns a default configuration.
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
    // Answers the program dialog: it must offer five programs with the first one preselected, and
    // the one at the given place is then checked; an ASSERT here leaves only this step, not the
    // test.
    return [index](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Import settings");
        const auto radios = dialog->findChildren<QRadioButton*>();
        ASSERT_EQ(radios.size(), 5);
        ASSERT_TRUE(radios[0]->isChecked());
        radios[index]->setChecked(true);
        qwtest::clickLater(dialog, "Choose file...");
    };
}

// Answers the file dialog by its name field, so the path need not be shown in the listing first.
ModalAnswers::Step pickFile(const QString& path)
{
    return [path](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr) << dialog->metaObject()->className();
        // Queued, so the typing and the accept run from the event loop after this step has
        // returned rather than inside it.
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

// Runs each sample file through the whole import (program dialog, file dialog, preview) and
// compares the saved result with what the reader returns for the same file read directly.
TEST(ImportCommand, EachProgramsFileAddsItsServersWithTheirSecretsAndShowsTheNotes)
{
    struct Case {
        const char* file;
        int program;  // place in the program list
    };
    // Each program index must match the order of the five choices in the program dialog; two files
    // share index 2.
    const Case cases[] = {
        {"butt/three-servers.buttrc", 0},    {"rocket/three-streams.rbroadcast", 1},
        {"obs/custom-auth-service.json", 2}, {"obs/twitch-service.json", 2},
        {"mixxx/icecast2-ogg.bcp.xml", 3},   {"edcast/edcast_0.cfg", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = fixture(c.file);
        const Result expected = readFixture(path);
        // The direct read must succeed and yield at least one server, since the second import
        // below reads servers[0].
        ASSERT_TRUE(expected.error.isEmpty()) << expected.error.toStdString();
        ASSERT_FALSE(expected.servers.empty());

        qwtest::WindowSetup setup;
        // A server already present and active: the import must append after it and leave it
        // active.
        kestrelux::ServerProfile existing = setup.icecastServer("keep", 8000, "/keep");
        setup.config.servers.push_back(existing);
        setup.config.activeServerId = "keep";
        auto window = setup.open();

        QString title, text;
        {
            // The steps answer the three dialogs in the order they appear; the block ends these
            // answers before the second import sets up its own.
            ModalAnswers answers(
                {chooseProgram(c.program), pickFile(path), qwtest::recordAndClick(title, text, "Import")});
            window->onImport();
            ASSERT_TRUE(answers.done());
        }

        EXPECT_EQ(title, "Import from " + expected.program);
        // The preview lists what will change before anything is written; each reader note appears
        // both as a bullet in it and as a log line.
        EXPECT_TRUE(text.startsWith("This will:\n\n- Add ")) << text.toStdString();
        for (const QString& note : expected.notes) {
            EXPECT_TRUE(text.contains("\n- " + note)) << note.toStdString();
            EXPECT_TRUE(qwtest::logHas(window.get(), "Import: " + note)) << note.toStdString();
        }
        // The "Good to know:" heading appears exactly when the reader produced notes.
        EXPECT_EQ(expected.notes.isEmpty(), !text.contains("Good to know:")) << text.toStdString();
        // The log line gives the number added, e.g. "...: 3" for a file with three servers.
        const QString count = QString::number(expected.servers.size());
        EXPECT_TRUE(qwtest::logHas(window.get(), "Imported from " + expected.program + ": " + count))
            << qwtest::logText(window.get()).toStdString();

        const kestrelux::AppConfig saved = loadConfig(setup.settingsPath);
        // New servers follow the kept one, in the order the reader returned them, so imported
        // server i is saved at index 1 + i.
        ASSERT_EQ(saved.servers.size(), 1 + expected.servers.size());
        EXPECT_EQ(saved.activeServerId, "keep");
        for (size_t i = 0; i < expected.servers.size(); ++i) {
            const kestrelux::ServerProfile& server = saved.servers[1 + i];
            const auto& imported = expected.servers[i];
            EXPECT_FALSE(server.id.empty());
            EXPECT_EQ(server.name, imported.profile.name);
            EXPECT_EQ(server.url, imported.profile.url);
            EXPECT_EQ(server.type, imported.profile.type);
            // An empty secret must leave no store entry: value_or turns a missing entry into
            // "(none)", and an empty imported secret maps to the same "(none)", so a server
            // without a stream key passes only if nothing was stored.
            EXPECT_EQ(kestrelux::readCredential(kestrelux::passwordTarget(server)).value_or("(none)"),
                      imported.password.empty() ? "(none)" : imported.password)
                << server.name;
            EXPECT_EQ(kestrelux::readCredential(kestrelux::streamKeyTarget(server)).value_or("(none)"),
                      imported.streamKey.empty() ? "(none)" : imported.streamKey)
                << server.name;
        }
        // The recording folder and the titles file are only checked when the file carried them.
        if (expected.recording) {
            EXPECT_EQ(saved.recording.directory, expected.recording->directory);
        }
        if (expected.titles) {
            EXPECT_EQ(saved.metadata.filePath, expected.titles->filePath);
        }

        // The same file again: every server is already there and named as skipped, nothing is added.
        ModalAnswers again(
            {chooseProgram(c.program), pickFile(path), qwtest::recordAndClick(title, text, "Import")});
        // title and text are overwritten by this run's preview; it must name the first server as
        // skipped, the log must report 0 added, and the saved count must stay unchanged.
        window->onImport();
        EXPECT_TRUE(text.startsWith("This will:\n\n- Already present, skipped: " +
                                    QString::fromStdString(expected.servers[0].profile.name)))
            << text.toStdString();
        EXPECT_TRUE(qwtest::logHas(window.get(), "Imported from " + expected.program + ": 0"));
        EXPECT_EQ(loadConfig(setup.settingsPath).servers.size(), 1 + expected.servers.size());
    }
}

// With no servers before the import, the first imported one becomes active and is the first row of
// the server list.
TEST(ImportCommand, ANewServerBecomesActiveInAnEmptyConfiguration)
{
    qwtest::WindowSetup setup;
    auto window = setup.open();
    QString title, text;
    // This sample file gives exactly one server, which the size check below relies on.
    ModalAnswers answers({chooseProgram(3), pickFile(fixture("mixxx/icecast2-ogg.bcp.xml")),
                          qwtest::recordAndClick(title, text, "Import")});
    window->onImport();
    const kestrelux::AppConfig saved = loadConfig(setup.settingsPath);
    ASSERT_EQ(saved.servers.size(), 1u);
    EXPECT_EQ(saved.activeServerId, saved.servers[0].id);
    EXPECT_EQ(qwtest::serverList(window.get())->topLevelItem(0)->text(0).toStdString(),
              saved.servers[0].name);
}

// Every way out before the import confirms leaves config.json, the credential file, the window's
// server list and the log as they were.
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
        // nullptr means no box is expected; an empty string means a box is expected but its text
        // is not compared.
        const char* warning;  // the text of the last box, or nullptr
    };
    QString title, text;
    // The program dialog is left by its Cancel button; the file dialog is rejected through a
    // queued call so it runs from the dialog's own loop.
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
    // A plain text file given to a reader that does not know it: the warning is closed with OK,
    // and only its presence is checked.
    cases.push_back({"file no reader knows",
                     {chooseProgram(3), pickFile(unknown), qwtest::recordAndClick(title, text, "OK")},
                     ""});
    // Neither is read: the one has no end, the other no writer.
    const QString endless = QStringLiteral("/dev/zero");
    const QString pipe = QString::fromStdString(dir.file("pipe"));
    // Opening a FIFO for reading blocks until a writer opens it, so this file can only be refused
    // by its type, not by reading it.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    // The warning is the path followed by this sentence; these strings must outlive the cases,
    // which keep only their c_str pointers.
    const std::string notAFile = " is not a file but a device, a pipe or a socket. Choose a settings file.";
    const std::string endlessWarning = endless.toStdString() + notAFile;
    const std::string pipeWarning = pipe.toStdString() + notAFile;
    cases.push_back({"an endless device",
                     {chooseProgram(0), pickFile(endless), qwtest::recordAndClick(title, text, "OK")},
                     endlessWarning.c_str()});
    cases.push_back({"a pipe without writer",
                     {chooseProgram(0), pickFile(pipe), qwtest::recordAndClick(title, text, "OK")},
                     pipeWarning.c_str()});
    // Not const, because each case's steps are moved into its ModalAnswers and used once.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::WindowSetup setup;
        setup.config.servers.push_back(setup.icecastServer("keep", 8000, "/keep"));
        auto window = setup.open();
        // Bytes taken after the window opened, so only changes made by the import show up.
        const QByteArray configBefore = fileBytes(setup.settingsPath);
        const QByteArray secretsBefore = fileBytes(credentialFile());
        title.clear();
        text.clear();
        const size_t steps = c.steps.size();
        ModalAnswers answers(std::move(c.steps));
        window->onImport();
        // Each listed step was used, so the run went as far as the case intends before stopping.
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

TEST(ImportCommand, TheWindowAnswersWhileTheFileIsRead)
{
    const QString butt = fixture("butt/three-servers.buttrc");
    qwtest::WindowSetup setup;
    std::promise<void> answered;
    std::future<void> answer = answered.get_future();
    bool handledMeanwhile = false;
    QObject context;
    // The hook runs on the reading thread: it posts a call to an object of the window's thread and
    // waits for it before reading, so the wait only ends if that thread keeps handling events
    // during the read.
    setup.readImport = [&](const QString& path, const kestrelux::Cancellation& cancellation) {
        // Posted to the window's thread: it runs only while that thread handles its events.
        QMetaObject::invokeMethod(
            &context, [&answered] { answered.set_value(); }, Qt::QueuedConnection);
        // If the window's thread were blocked waiting for the read, the posted call could not run;
        // the 30 second bound then ends the wait with handledMeanwhile false instead of hanging.
        handledMeanwhile = answer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        return kestrelux::SettingsImport::readSettingsFile(path, &cancellation);
    };
    auto window = setup.open();
    QString title, text;
    ModalAnswers answers({chooseProgram(0), pickFile(butt), qwtest::recordAndClick(title, text, "Cancel")});
    window->onImport();
    EXPECT_TRUE(handledMeanwhile);
    ASSERT_TRUE(answers.done());
    // The preview shows a server from the file, so the real read after the wait still reached the
    // window.
    EXPECT_TRUE(text.contains("Studio Icecast")) << text.toStdString();
}

// A read that the disk holds (a hung network share): neither Cancel nor the program's end waits for it.
// The read is given up and ends later on its own thread.
TEST(ImportCommand, CancelAndTheProgramsEndDoNotWaitForAHeldRead)
{
    // The held read is given up either by the note's button or by the exit path a SIGTERM takes.
    enum class How { Cancel, Signal };
    struct Case {
        const char* name;
        How how;
    };
    for (const Case c : {Case{"Cancel in the note", How::Cancel}, Case{"SIGTERM", How::Signal}}) {
        SCOPED_TRACE(c.name);
        // Shared with the reading thread, which outlives the import.
        struct Hold {
            std::mutex mutex;
            std::condition_variable changed;
            bool reading = false;
            bool released = false;
            bool sawCancel = false;
            bool ended = false;
        };
        auto hold = std::make_shared<Hold>();
        qwtest::WindowSetup setup;
        // The hook signals that it is reading, blocks until the test releases it, then records
        // whether cancellation was requested by then and returns empty contents.
        setup.readImport = [hold](const QString&, const kestrelux::Cancellation& cancellation) {
            std::unique_lock lock(hold->mutex);
            hold->reading = true;
            hold->changed.notify_all();
            // Only the test ends the hold; the bound only keeps a failing run from hanging.
            hold->changed.wait_for(lock, std::chrono::seconds(60), [&] { return hold->released; });
            hold->sawCancel = cancellation.isCancelled();
            hold->ended = true;
            hold->changed.notify_all();
            return kestrelux::SettingsImport::FileContents{};
        };
        auto window = setup.open();
        ModalAnswers answers({chooseProgram(0), pickFile(fixture("butt/three-servers.buttrc"))});
        // Polls every 5 ms inside onImport's event handling until the hook is reading, so the
        // cancel or the exit always comes during the read and never before it starts.
        QTimer giveUp;
        giveUp.setInterval(5);
        QObject::connect(&giveUp, &QTimer::timeout, [&] {
            {
                const std::lock_guard lock(hold->mutex);
                if (!hold->reading) return;
            }
            if (c.how == How::Signal) {
                giveUp.stop();
                window->exitOnSignal("SIGTERM");
            } else if (auto* note = window->findChild<QProgressDialog*>(); note && note->isVisible()) {
                giveUp.stop();
                note->findChild<QPushButton*>()->click();
            }
        });
        giveUp.start();
        window->onImport();
        {
            const std::lock_guard lock(hold->mutex);
            // If onImport had waited for the read, released would be false only if ended was set
            // by the timeout; either flag set here means the import did not return first.
            EXPECT_FALSE(hold->released || hold->ended) << "the import waited for the read";
            // Releasing only now proves onImport returned while the read was still held.
            hold->released = true;
            hold->changed.notify_all();
        }
        if (c.how == How::Signal) {
            // The shutdown begun by the signal ends through the event loop, so events are
            // processed until it is done.
            EXPECT_TRUE(qwtest::processUntil([&] { return window->hasShutDown(); }));
        }
        EXPECT_TRUE(answers.done());
        // A given-up read adds nothing: the configuration on disk has no servers.
        EXPECT_EQ(loadConfig(setup.settingsPath).servers.size(), 0u);
        std::unique_lock lock(hold->mutex);
        // Waits up to 60 seconds for the hook to end, then requires that it saw the cancellation
        // that giving up requested.
        ASSERT_TRUE(hold->changed.wait_for(lock, std::chrono::seconds(60), [&] { return hold->ended; }));
        EXPECT_TRUE(hold->sawCancel);
    }
}

// Records the translations asked for on a thread other than the application's.
class OffThreadTranslations final : public QTranslator {
public:
    // Reports itself not empty, so it is consulted like a translator that holds translations.
    bool isEmpty() const override { return false; }
    // Records "context/source" for each lookup made off the application's thread; returning an
    // empty string makes QCoreApplication::translate fall back to the source text, so the wording
    // shown is unchanged.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            const std::lock_guard lock(m_mutex);
            m_asked << QString::fromUtf8(context) + u'/' + QString::fromUtf8(source);
        }
        return {};
    }
    QStringList asked() const
    {
        const std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    // Mutable because translate and asked are const; the mutex guards the list against lookups
    // from other threads.
    mutable std::mutex m_mutex;
    mutable QStringList m_asked;
};

// The reading thread may outlive the program's translators and locale (an exit gives it up and does not
// wait for it): it only reads, and the window words what it read.
TEST(ImportCommand, TheReadingThreadWordsNothing)
{
    // Four files that end in different boxes: a read file, an unknown text, a device and a file
    // over the size limit.
    qwtest::TempDir dir;
    const QString unknown = QString::fromStdString(dir.file("notes.txt"));
    qwtest::writeFile(unknown.toStdString(), "just some notes\n");
    const QString tooLarge = QString::fromStdString(dir.file("too-large.buttrc"));
    {
        QFile file(tooLarge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, made by resize so no data has to be written.
        ASSERT_TRUE(file.resize(kestrelux::SettingsImport::kMaxSettingsBytes + 1));  // sparse
    }
    struct Case {
        const char* name;
        QString path;
        const char* button;  // of the last box
        const char* text;    // its text starts with it
    };
    // Each case ends in a box whose text starts with the given words; all of that wording has to
    // come from the window's thread.
    const Case cases[] = {
        {"a file with notes", fixture("butt/three-servers.buttrc"), "Cancel", "This will:"},
        {"a file no reader knows", unknown, "OK", "Quillonwave does not recognise this file."},
        {"a device", QStringLiteral("/dev/zero"), "OK", "/dev/zero is not a file"},
        {"a file too large", tooLarge, "OK", "This file (1.0 MB) is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OffThreadTranslations translations;
        // Installed before the window opens so it sees every lookup of this case, and removed
        // before the object goes out of scope at the end of the pass.
        ASSERT_TRUE(QCoreApplication::installTranslator(&translations));
        qwtest::WindowSetup setup;
        auto window = setup.open();
        QString title, text;
        {
            ModalAnswers answers(
                {chooseProgram(0), pickFile(c.path), qwtest::recordAndClick(title, text, c.button)});
            window->onImport();
            EXPECT_TRUE(answers.done());
        }
        QCoreApplication::removeTranslator(&translations);
        EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
        // Joining gives an empty string only when no lookup at all came from another thread.
        EXPECT_EQ(translations.asked().join(u'\n').toStdString(), "");
    }
}

// A butt file with as many servers as the import takes, each with long names and notes, and one name
// without a space.
QByteArray buttFileWithLongLists(int servers)
{
    // Builds the [main] server list as names each followed by ';', and one section per server
    // named the same; with two servers the list is 3000 'x' then "Friday night relay number 1 of
    // the show;".
    QByteArray list;
    QByteArray sections;
    for (int i = 0; i < servers; ++i) {
        const QByteArray name = i == 0
                                    ? QByteArray(3000, 'x')
                                    : "Friday night relay number " + QByteArray::number(i) + " of the show";
        list += name + ';';
        sections += '[' + name + "]\naddress=relay" + QByteArray::number(i) +
                    ".example.org\nport=8000\npassword=p\ntype=0\ntls=1\nmount=/live\n";
    }
    // The song path and the recording folder each carry a 400 character run, so their lines in the
    // preview are long too.
    return "[main]\nserver=" + list + "\nsong_update=1\nsong_path=/home/dj/" + QByteArray(400, 'n') +
           "/nowplaying.txt\n[audio]\ncodec=opus\n[dsp]\ncompressor=1\n[record]\nfolder=/home/dj/" +
           QByteArray(400, 'r') + "\n" + sections;
}

// With 100 servers the preview must stay within the screen's free area with its Import button
// visible, while still holding every line.
TEST(ImportCommand, ALongListOfChangesFitsTheScreen)
{
    qwtest::TempDir dir;
    const std::string path = dir.file("long.buttrc");
    qwtest::writeFile(path, buttFileWithLongLists(100).toStdString());
    qwtest::WindowSetup setup;
    auto window = setup.open();
    window->show();
    QString text;
    QRect frame, available, importButton;
    // The last step records the preview's text, its frame, the free screen area and the visible
    // Import button in global coordinates, then cancels.
    ModalAnswers answers({chooseProgram(0), pickFile(QString::fromStdString(path)), [&](QWidget* dialog) {
                              text = qwtest::boxText(dialog);
                              frame = dialog->frameGeometry();
                              available = dialog->screen()->availableGeometry();
                              for (auto* button : dialog->findChildren<QPushButton*>())
                                  if (button->text() == "Import" && button->isVisible())
                                      importButton = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
                              qwtest::clickLater(dialog, "Cancel");
                          }});
    window->onImport();
    ASSERT_TRUE(answers.done());
    EXPECT_TRUE(available.contains(frame))
        << frame.width() << "x" << frame.height() << " on " << available.width() << "x" << available.height();
    EXPECT_TRUE(available.contains(importButton));
    // Nothing is left out: the last server and the last note are there to scroll to.
    EXPECT_TRUE(text.startsWith("This will:\n\n- Add 100 server")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("Friday night relay number 99 of the show")) << text.toStdString();
    // The note for the last server must be in the text, showing the note list was not cut short.
    EXPECT_TRUE(text.contains("- Friday night relay number 99 of the show: a Shoutcast 1 server only carries "
                              "MP3; switched to MP3."))
        << text.toStdString();
}

// With HOME pointed at a temporary folder, the file dialog for the first program must start there
// with .buttrc selected and listed.
TEST(ImportCommand, TheButtFileDialogShowsTheFileButtWritesOnLinux)
{
    qwtest::TempDir home;
    const QByteArray savedHome = qgetenv("HOME");
    // The dialog derives its start folder from HOME; the old value is restored once onImport has
    // returned.
    qputenv("HOME", QByteArray::fromStdString(home.path()));
    const QString buttrc = QString::fromStdString(home.file(".buttrc"));
    qwtest::writeFile(buttrc.toStdString(), fileBytes(fixture("butt/three-servers.buttrc")).toStdString());
    // A second hidden file that the first name filter must not list.
    qwtest::writeFile(home.file(".bashrc"), "# not a settings file\n");

    qwtest::WindowSetup setup;
    auto window = setup.open();
    QString directory, nameFilter, title, text;
    QStringList selected, listed;
    bool hidden = false;
    ModalAnswers answers({chooseProgram(0),
                          [&](QWidget* dialog) {
                              auto* files = qobject_cast<QFileDialog*>(dialog);
                              ASSERT_NE(files, nullptr);
                              directory = files->directory().absolutePath();
                              selected = files->selectedFiles();
                              // .buttrc starts with a dot, so the dialog must show hidden files
                              // for it to be listed at all.
                              hidden = files->filter().testFlag(QDir::Hidden);
                              nameFilter = files->selectedNameFilter();
                              // Another filter and back, as a user looking around does: what the
                              // start selected is then listed only when the filter shows it.
                              ASSERT_EQ(files->nameFilters().size(), 2);
                              // After switching filters, the start selection alone no longer puts
                              // the file in the listing; only the filter can.
                              files->selectNameFilter(files->nameFilters().at(1));
                              files->selectNameFilter(files->nameFilters().at(0));
                              auto* view = files->findChild<QListView*>("listView");
                              ASSERT_NE(view, nullptr);
                              // The listing is filled by a thread of the model's; it holds at least the file.
                              qwtest::processUntil(
                                  [&] {
                                      listed.clear();
                                      const QModelIndex root = view->rootIndex();
                                      for (int row = 0; row < view->model()->rowCount(root); ++row)
                                          listed << view->model()->index(row, 0, root).data().toString();
                                      return listed.contains(".buttrc");
                                  },
                                  5000);
                              QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
                          },
                          qwtest::recordAndClick(title, text, "Cancel")});
    window->onImport();
    qputenv("HOME", savedHome);
    EXPECT_EQ(directory, QString::fromStdString(home.path()));
    ASSERT_TRUE(answers.done());
    EXPECT_EQ(selected, QStringList{buttrc});
    // What a desktop's own file dialog is given too.
    EXPECT_TRUE(hidden);
    // Takes the patterns between the parentheses: for a filter "Name (a b)" this gives "a b".
    const QString patterns = nameFilter.section(u'(', 1).section(u')', 0, 0);
    EXPECT_TRUE(QDir::match(patterns.split(u' '), QStringLiteral(".buttrc"))) << nameFilter.toStdString();
    // Only .buttrc is listed: .bashrc is hidden too but matches no pattern.
    EXPECT_EQ(listed, QStringList{".buttrc"}) << listed.join(", ").toStdString();
    EXPECT_TRUE(text.contains("Studio Icecast")) << text.toStdString();
}

}  // namespace
