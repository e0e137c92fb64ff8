// Ending the program: a configuration that cannot be saved is said in a box that offers to try again,
// and when the system ends the program (a quit signal, the desktop session's end) the window runs the
// shutdown of File > Exit without waiting for any answer.
#include "tests/gui/modalanswers.h"
#include "tests/gui/windowfixture.h"

#include "engine/streamsession.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using kestrelux::gui::MainWindow;

// config.json cannot be written while a folder stands in its place; that stops root too, unlike a
// read-only folder.
void blockSaving(const QString& settingsPath)
{
    // The settings file must exist first, so removing it fails loudly rather than leaving a file
    // in the way.
    ASSERT_TRUE(QFile::remove(settingsPath));
    ASSERT_TRUE(QDir().mkpath(settingsPath + "/in-the-way"));
}

void unblockSaving(const QString& settingsPath)
{
    // Removing the folder frees the path, so the next save can create config.json there again.
    ASSERT_TRUE(QDir(settingsPath).removeRecursively());
}

class WindowExit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each window in this fixture records as FLAC into its own folder and keeps a listeners
        // file.
        m_setup.config.recording.directory = m_setup.dir.file("recordings");
        m_setup.config.recording.format = "flac";
        QDir().mkpath(QString::fromStdString(m_setup.config.recording.directory));
        m_setup.config.listenerFile.enabled = true;
        m_setup.config.listenerFile.directory = m_listeners.path();
        // The file starts at 7, so a "0" read back later can only come from the shutdown.
        qwtest::writeFile(m_listeners.file("listeners.txt"), "7\r\n");
    }

    // The settings as saved, or nullopt when config.json cannot be read.
    std::optional<kestrelux::AppConfig> saved() const
    {
        kestrelux::AppConfig config;
        QString error;
        // A folder left in place of config.json counts as no saved settings, like a file that does
        // not load.
        if (!QFileInfo(m_setup.settingsPath).isFile() ||
            !kestrelux::ConfigStore::load(m_setup.settingsPath, config, error))
            return std::nullopt;
        return config;
    }

    std::unique_ptr<MainWindow> openRecording()
    {
        auto window = m_setup.open();
        window->show();
        qwtest::recordButton(window.get())->click();
        // EXPECT instead of ASSERT, because this helper returns a value and an ASSERT cannot
        // return from it.
        EXPECT_TRUE(window->streamSession().isRecording()) << qwtest::logText(window.get()).toStdString();
        return window;
    }

    qwtest::WindowSetup m_setup;
    qwtest::TempDir m_listeners;
};

TEST_F(WindowExit, AFailedSaveAsksToTryAgainOrToExitAnyway)
{
    struct Case {
        const char* button;
        bool fixedBeforeAnswer;
        bool savedInTheEnd;
    };
    // "Try again" frees the path before it answers, so the retry saves. "Exit anyway" leaves it
    // blocked, so nothing is saved.
    for (const Case c : {Case{"Try again", true, true}, Case{"Exit anyway", false, false}}) {
        SCOPED_TRACE(c.button);
        auto window = m_setup.open();
        window->show();
        blockSaving(m_setup.settingsPath);
        QString title, text;
        // The single planned answer records the box's title and text, then clicks the chosen
        // button once the box is running.
        qwtest::ModalAnswers answers({[&](QWidget* box) {
            title = box->windowTitle();
            text = qwtest::boxText(box);
            if (c.fixedBeforeAnswer) unblockSaving(m_setup.settingsPath);
            qwtest::clickLater(box, c.button);
        }});
        // File > Exit: no question while nothing runs, only the box of the failed save.
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text() == "&Exit") action->trigger();
        EXPECT_TRUE(answers.done());
        EXPECT_EQ(title, "Settings not saved");
        EXPECT_TRUE(text.startsWith("The settings could not be saved:\n")) << text.toStdString();
        EXPECT_TRUE(text.endsWith("Try again, or exit and lose the changes made since they were last saved?"))
            << text.toStdString();
        EXPECT_FALSE(window->isVisible()) << "the program ends either way";
        EXPECT_TRUE(qwtest::logHas(window.get(), "Settings not saved: ")) << "the log keeps its line";
        const std::optional<kestrelux::AppConfig> config = saved();
        EXPECT_EQ(config.has_value(), c.savedInTheEnd);
        if (config) {
            EXPECT_FALSE(config->windowGeometry.empty());
        }
        // The listeners file is zeroed on exit even when the settings could not be saved.
        EXPECT_EQ(qwtest::readFile(m_listeners.file("listeners.txt")), "0\r\n");
        window.reset();
        if (!c.fixedBeforeAnswer) {
            // The blocking folder is removed only after the window is gone, so the test leaves a
            // free settings path behind.
            unblockSaving(m_setup.settingsPath);
        }
    }
}

TEST_F(WindowExit, TheSystemEndingTheProgramRunsTheShutdownWithoutWaitingForAnAnswer)
{
    // A signal, the end of the desktop session, and a signal that arrives while the close question
    // is still open.
    enum class How { Signal, SessionEnd, SignalDuringTheQuestion };
    struct Case {
        How how;
        const char* logLine;
    };
    for (const Case c :
         {Case{How::Signal, "SIGTERM received: Quillonwave stops and saves as on File > Exit."},
          Case{How::SessionEnd, "The desktop session ends: Quillonwave stops and saves as on File > Exit."},
          Case{How::SignalDuringTheQuestion,
               "SIGINT received: Quillonwave stops and saves as on File > Exit."}}) {
        SCOPED_TRACE(c.logLine);
        auto window = openRecording();
        ASSERT_TRUE(window->streamSession().isRecording());
        std::optional<qwtest::ModalAnswers> answers;
        switch (c.how) {
        case How::Signal:
            // No answers are planned, so the shutdown must finish without showing any box.
            answers.emplace(std::vector<qwtest::ModalAnswers::Step>{});
            window->exitOnSignal("SIGTERM");
            break;
        case How::SessionEnd: {
            answers.emplace(std::vector<qwtest::ModalAnswers::Step>{});
            // A Quit event sent to the application plays the part of the desktop session ending.
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
            break;
        }
        case How::SignalDuringTheQuestion:
            // The user closes the window and the question waits; then the session ends.
            answers.emplace(std::vector<qwtest::ModalAnswers::Step>{
                [&window](QWidget*) { window->exitOnSignal("SIGINT"); }});
            // close() returns false because the question was not answered with Yes.
            EXPECT_FALSE(window->close()) << "the question was not answered with Yes";
            break;
        }
        // Stopping the recording and hiding the window may take several rounds of events, so each
        // is waited for in turn.
        ASSERT_TRUE(qwtest::processUntil([&] { return !window->streamSession().isRecording(); }));
        ASSERT_TRUE(qwtest::processUntil([&] { return !window->isVisible(); }));
        EXPECT_TRUE(qwtest::logHas(window.get(), c.logLine)) << qwtest::logText(window.get()).toStdString();
        EXPECT_FALSE(window->streamSession().isRunning());
        const std::optional<kestrelux::AppConfig> config = saved();
        ASSERT_TRUE(config);
        EXPECT_FALSE(config->windowGeometry.empty());
        // Each way of ending the program zeroes the listeners file, as File > Exit does.
        EXPECT_EQ(qwtest::readFile(m_listeners.file("listeners.txt")), "0\r\n");
        window.reset();
        // The recordings folder and the listeners file are reset, so the next case starts as SetUp
        // left them.
        QDir(QString::fromStdString(m_setup.config.recording.directory)).removeRecursively();
        QDir().mkpath(QString::fromStdString(m_setup.config.recording.directory));
        qwtest::writeFile(m_listeners.file("listeners.txt"), "7\r\n");
    }
}

TEST_F(WindowExit, ASaveThatFailsWhileTheSystemEndsTheProgramIsLoggedWithoutABox)
{
    auto window = openRecording();
    blockSaving(m_setup.settingsPath);
    // No answers are planned; an answer count of zero afterwards shows that no box appeared.
    qwtest::ModalAnswers none({});
    window->exitOnSignal("SIGTERM");
    ASSERT_TRUE(qwtest::processUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(none.answered(), 0u);
    EXPECT_FALSE(window->streamSession().isRecording());
    // The failed save still leaves its line in the log even though no box is shown.
    EXPECT_TRUE(qwtest::logHas(window.get(), "Settings not saved: "))
        << qwtest::logText(window.get()).toStdString();
    // The listeners file is zeroed even though the settings save failed.
    EXPECT_EQ(qwtest::readFile(m_listeners.file("listeners.txt")), "0\r\n");
}

}  // namespace
