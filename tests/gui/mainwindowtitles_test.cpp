// Titles through the real main window: a now-playing file and a TCP client reach a real icecast2 and
// the now-playing panel with their covers; the settle time runs on the test's clock. The title line's
// placeholder with a source stays whole in English and German.
#include "tests/gui/windowfixture.h"

#include "app/translations.h"
#include "engine/streamsession.h"
#include "tests/support/icecastsuite.h"
#include "tests/support/manualclock.h"
#include "tests/support/peerprocess.h"
#include "tests/support/ports.h"
#include "tests/support/scriptedserver.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Fixture for the window tests that need a live icecast2: each test gets its own temporary folder,
// a covers folder inside it and one enabled server "t1" whose password comes from the shared
// suite's icecast options.
class WindowTitles : public qwtest::IcecastSuite {
protected:
    // Skips the test when icecast2 is not installed, and fails it at once when the suite could not
    // start the shared server, with the start error as the message.
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("icecast2");
        ASSERT_TRUE(s_icecast) << s_startError;
        // The panel's cover file goes to the temporary folder: this test's own.
        const char* tmp = std::getenv("TMPDIR");
        // Keeps the caller's TMPDIR, or its absence, so TearDown can put the environment back
        // exactly; unset and empty are kept apart.
        m_oldTmp = tmp ? std::optional<std::string>(tmp) : std::nullopt;
        ::setenv("TMPDIR", m_temp.path().c_str(), 1);
        ::mkdir(m_covers.c_str(), 0700);
        // Covers are looked up in this folder, so a test places a cover by saving "<Artist> -
        // <Title>.png" into m_covers.
        m_setup.config.metadata.coverFolder = m_covers;
        // With no settle time a title is published at the first poll that sees it; only the first
        // test sets a delay and drives it with a manual clock.
        m_setup.config.metadata.settleMs = 0;
        auto server = m_setup.icecastServer("t1", s_icecast->port(), "/titles.mp3");
        // The secret is keyed by the server's id, so the key must change together with the "t1"
        // passed to icecastServer above.
        m_setup.secrets["Quillonwave/server/t1"] = s_icecast->options().sourcePassword;
        m_setup.config.servers = {server};
    }

    void TearDown() override
    {
        // Runs even after a failed assertion, so no later test inherits this test's temporary
        // folder as TMPDIR.
        if (m_oldTmp)
            ::setenv("TMPDIR", m_oldTmp->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // Opens the window from m_setup, so a test must finish its config changes before calling this;
    // the window is returned even if the mount never went live, with the log attached to the
    // failure.
    std::unique_ptr<kestrelux::gui::MainWindow> openOnAir()
    {
        auto window = m_setup.open();
        // The Connect button is a toggle: this click goes on air and a second click at a test's
        // end goes off air.
        qwtest::connectButton(window.get())->click();
        EXPECT_TRUE(qwtest::processUntil([&] { return s_icecast->mountIsLive("/titles.mp3"); }))
            << qwtest::logText(window.get()).toStdString();
        return window;
    }

    // Polls the source as the window's timer would, until the title reached icecast2.
    static bool reachesIcecast(kestrelux::gui::MainWindow& window, const std::string& title)
    {
        // Each retry polls the title source directly instead of waiting for the window's own
        // timer, so the test does not depend on the timer's interval.
        return qwtest::processUntil([&] {
            window.pollTitleSource();
            return s_icecast->mountTitle("/titles.mp3") == title;
        });
    }

    static QLabel* label(QWidget* window, const char* name)
    {
        // Labels are found by accessible name, not by shown text, because the shown text is what
        // the tests check and changes with each title.
        for (auto* l : window->findChildren<QLabel*>())
            if (l->accessibleName() == QLatin1String(name)) return l;
        return nullptr;
    }

    // Holds nothing when TMPDIR was unset before the test, which TearDown turns into unsetenv.
    std::optional<std::string> m_oldTmp;
    qwtest::TempDir m_temp;
    // Built from m_temp, so m_temp must stay declared above this member: members are initialised
    // in declaration order.
    std::string m_covers = m_temp.file("covers");
    qwtest::WindowSetup m_setup;
};

TEST_F(WindowTitles, ANowPlayingFileReachesIcecastAndThePanelWithItsCoverAfterTheSettleTime)
{
    // A 1000 x 500 picture has a 2:1 ratio, which the checks below expect to survive scaling: 44 x
    // 22 in the label and 480 x 240 in the tool tip.
    QImage cover(1000, 500, QImage::Format_RGB32);
    cover.fill(QColor(200, 40, 40));
    ASSERT_TRUE(cover.save(QString::fromStdString(m_covers + "/The Owls - Night Flight.png")));
    const std::string nowPlaying = m_temp.file("nowplaying.txt");
    m_setup.config.metadata.source = "file";
    m_setup.config.metadata.filePath = nowPlaying;
    // An empty pattern selects the built-in formats, which read ARTIST= and TITLE= lines and look
    // for a cover; a custom pattern would not.
    m_setup.config.metadata.filePattern.clear();  // the built-in formats, which look for covers
    m_setup.config.metadata.settleMs = 2000;
    qwtest::ManualClock clock;
    // The window's steady time comes from the manual clock, so the settle time passes only when
    // the test advances it.
    m_setup.steadyNow = [&clock] { return clock.now(); };
    auto window = openOnAir();
    QLineEdit* line = window->findChild<QLineEdit*>();
    EXPECT_TRUE(line->isReadOnly()) << "a source owns the title line";

    // CRLF endings and an empty ALBUM line check that the parser copes with both; the panel below
    // shows no album.
    qwtest::writeFile(nowPlaying, "ARTIST=The Owls\r\nTITLE=Night Flight\r\nALBUM=\r\n");
    // This first poll sees the new title at clock time 0, and the settle time counts from here.
    window->pollTitleSource();
    // At 1999 ms the title has been stable for 1 ms less than settleMs of 2000, so the next poll
    // must not publish it.
    clock.advance(1999ms);
    window->pollTitleSource();
    EXPECT_FALSE(qwtest::logHas(window.get(), "Title: ")) << "published before the settle time";
    // The clock now reaches exactly 2000 ms, which is enough to publish: the limit is inclusive.
    clock.advance(1ms);
    ASSERT_TRUE(reachesIcecast(*window, "The Owls - Night Flight"))
        << s_icecast->mountTitle("/titles.mp3") << "\n"
        << qwtest::logText(window.get()).toStdString();
    EXPECT_TRUE(qwtest::logHas(window.get(), "Title: The Owls - Night Flight"));
    EXPECT_EQ(line->text(), "The Owls - Night Flight");

    QLabel* panel = label(window.get(), "Now playing");
    QLabel* coverLabel = label(window.get(), "Cover");
    ASSERT_TRUE(panel && coverLabel);
    // The title is bold and the artist follows in gray after a middle dot; with no album nothing
    // more is added.
    EXPECT_EQ(panel->text(),
              QString::fromUtf8("<b>Night Flight</b> <span style=\"color:gray\">\u00b7 The Owls</span>"));
    EXPECT_EQ(panel->toolTip(), "Title: Night Flight\nArtist: The Owls");
    const QString coverPath = QString::fromStdString(m_covers + "/The Owls - Night Flight.png");
    // The cover is loaded off the window's thread, so its log line is awaited rather than checked
    // at once.
    ASSERT_TRUE(qwtest::processUntil([&] { return qwtest::logHas(window.get(), "Cover: " + coverPath); }))
        << qwtest::logText(window.get()).toStdString();
    EXPECT_EQ(coverLabel->pixmap().size(), QSize(44, 22));
    EXPECT_TRUE(coverLabel->toolTip().startsWith("<img src=\"file://"))
        << coverLabel->toolTip().toStdString();
    // The tool tip's larger picture is written under TMPDIR, which SetUp pointed at this test's
    // folder, so the test can read it back from there.
    const QImage large(QString::fromStdString(m_temp.file("Quillonwave-cover-2.png")));
    EXPECT_EQ(large.size(), QSize(480, 240)) << "the tool tip's picture";
    window->show();
    qwtest::saveScreenshot(*window, "now-playing.png");
    // A second screenshot at the minimum size shows how the panel looks when little room is left
    // for it.
    window->resize(window->minimumSize());
    qwtest::saveScreenshot(*window, "now-playing-small.png");

    // A later title without a cover: the placeholder, and the old tool tip picture is gone.
    qwtest::writeFile(nowPlaying, "ARTIST=Second Band\nTITLE=No Picture\n");
    // The 5 s gap keeps the new content apart from the first title's settle time; the poll after
    // it starts a new 2000 ms wait.
    clock.advance(5s);
    window->pollTitleSource();
    // 2 s is exactly the settle time, so reachesIcecast's polls publish the second title.
    clock.advance(2s);
    ASSERT_TRUE(reachesIcecast(*window, "Second Band - No Picture")) << s_icecast->mountTitle("/titles.mp3");
    // With no cover file the label shows a music note in place of a picture.
    EXPECT_EQ(coverLabel->text(), QString::fromUtf8("\u266a"));
    EXPECT_EQ(coverLabel->toolTip(), "No cover for this title");
    // The previous title's tool tip picture is deleted, so stale covers do not pile up in the
    // temporary folder.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_temp.file("Quillonwave-cover-2.png"))));
    // Goes off air before the window is destroyed.
    qwtest::connectButton(window.get())->click();
}

TEST_F(WindowTitles, ATcpClientReachesIcecastAndAFifoForACoverNeverHoldsTheWindow)
{
    // A square 300 x 300 cover, unlike the 2:1 one in the file test.
    QImage cover(300, 300, QImage::Format_RGB32);
    cover.fill(Qt::darkGreen);
    ASSERT_TRUE(cover.save(QString::fromStdString(m_covers + "/Tcp Artist - Tcp Song.png")));
    const std::string fifo = m_covers + "/Fifo Band - Stuck.png";
    // A FIFO with a cover's name: a plain open would block until a writer appears, so the window
    // must reject it after checking the file type.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A free port is chosen for each test, so tests that run at the same time do not collide.
    const uint16_t port = qwtest::freeLoopbackPort();
    m_setup.config.metadata.source = "tcp";
    m_setup.config.metadata.tcpPort = port;
    auto window = openOnAir();
    EXPECT_TRUE(qwtest::logHas(window.get(), QString("Waiting for titles on TCP port %1.").arg(port)));

    // bash's /dev/tcp makes the connection; the text goes in as $1 ("send" fills $0), so spaces
    // and quotes in a title need no escaping.
    const auto send = [port](const std::string& text) {
        return qwtest::runCommand(
            {"bash", "-c", "printf '%s' \"$1\" > /dev/tcp/127.0.0.1/" + std::to_string(port), "send", text});
    };
    ASSERT_EQ(send("Tcp Artist - Tcp Song\n").first, 0);
    ASSERT_TRUE(reachesIcecast(*window, "Tcp Artist - Tcp Song"))
        << qwtest::logText(window.get()).toStdString();
    // The first cover must be logged before the FIFO title is sent, so the two cover loads cannot
    // be mixed up.
    ASSERT_TRUE(qwtest::processUntil([&] { return qwtest::logHas(window.get(), "Cover: "); }));

    // The cover named after the song is a FIFO: opening it would wait for a writer for ever.
    ASSERT_EQ(send("Fifo Band - Stuck\n").first, 0);
    ASSERT_TRUE(reachesIcecast(*window, "Fifo Band - Stuck"));
    // The rejection is logged with the FIFO's full path and the reason; the test hangs or times
    // out here if the window tries to open the FIFO.
    ASSERT_TRUE(qwtest::processUntil([&] {
        return qwtest::logHas(window.get(),
                              "Cover not shown: " + QString::fromStdString(fifo) + " (not a regular file)");
    })) << qwtest::logText(window.get()).toStdString();
    // A rejected cover leaves the placeholder note, as a missing one does.
    EXPECT_EQ(label(window.get(), "Cover")->text(), QString::fromUtf8("\u266a"));
    qwtest::connectButton(window.get())->click();
}

TEST_F(WindowTitles, TheManualLinePublishesAtOnceAndBlankTitlesAreIgnored)
{
    // The default source is manual, so the line is writable and Enter publishes.
    auto window = openOnAir();
    QLineEdit* line = window->findChild<QLineEdit*>();
    ASSERT_FALSE(line->isReadOnly());
    // Spaces and a tab are blank after trimming, so Enter must publish nothing and write no
    // "Title: " log line.
    line->setText("   \t ");
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_FALSE(qwtest::logHas(window.get(), "Title: "));
    line->setText("Only A Title");
    QTest::keyClick(line, Qt::Key_Return);
    // A manual title has no settle time: it reaches icecast2 without any clock being advanced.
    ASSERT_TRUE(qwtest::processUntil([&] { return s_icecast->mountTitle("/titles.mp3") == "Only A Title"; }));
    QLabel* panel = label(window.get(), "Now playing");
    // Without " - " there is no artist, so the panel has only the bold title and no gray part.
    EXPECT_EQ(panel->text(), "<b>Only A Title</b>");
    qwtest::connectButton(window.get())->click();
}

// The line, its placeholder, Send and Enter agree: with a source nothing typed there is sent.
TEST_F(WindowTitles, TheTitleLineSendAndEnterFollowTheSource)
{
    const std::string titleFile = m_temp.file("nowplaying.txt");
    // The file holds a title that differs from the typed one, so a typed title in the log can only
    // come from the line.
    qwtest::writeFile(titleFile, "File Artist - File Song\n");
    struct Case {
        const char* source;
        bool typed;  // what is typed is sent
    };
    // Each case opens its own window from the shared m_setup, overwriting the three metadata
    // fields that any case reads.
    for (const Case c : {Case{"manual", true}, Case{"tcp", false}, Case{"file", false}}) {
        SCOPED_TRACE(c.source);
        m_setup.config.metadata.source = c.source;
        // A new port for each case, because the previous window's TCP listener may not have
        // released its port yet.
        m_setup.config.metadata.tcpPort = qwtest::freeLoopbackPort();
        m_setup.config.metadata.filePath = titleFile;
        auto window = openOnAir();
        QLineEdit* line = window->findChild<QLineEdit*>();
        QPushButton* send = nullptr;
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "Send") send = button;
        ASSERT_TRUE(send);
        // Read-only and a disabled Send go together: a source other than manual owns the line.
        EXPECT_EQ(line->isReadOnly(), !c.typed);
        EXPECT_EQ(send->isEnabled(), c.typed);
        EXPECT_EQ(line->placeholderText(), c.typed ? "Now playing: Artist - Title, then press Enter"
                                                   : "Now playing: from Settings > Titles");

        // setText works even on a read-only line, so both ways of sending are really tried in
        // every case.
        line->setText("Typed Artist - Typed Song");
        QTest::keyClick(line, Qt::Key_Return);
        send->click();
        // For "manual" at least one "Title:" line is expected; for "tcp" and "file" none, even
        // though Enter and Send were both used.
        EXPECT_EQ(qwtest::logHas(window.get(), "Title: Typed Artist - Typed Song"), c.typed)
            << qwtest::logText(window.get()).toStdString();
        qwtest::connectButton(window.get())->click();
    }
}

// The width in which the line edit draws its text, worked out as its paint does: the style's contents
// rectangle inside the frame, less the text margins and the 2 pixels that QLineEdit keeps on each side.
int textWidth(const QLineEdit& line)
{
    // Filled in the way QLineEdit fills its own option before painting, so the style returns the
    // same contents rectangle as it does for the real paint.
    QStyleOptionFrame option;
    option.initFrom(&line);
    option.rect = line.contentsRect();
    // A frameless line has no frame width to subtract.
    option.lineWidth =
        line.hasFrame() ? line.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &line) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (line.isReadOnly()) option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    const QRect contents = line.style()->subElementRect(QStyle::SE_LineEditContents, &option, &line);
    // The text margins come off first, then 2 px on each side; QLineEdit reserves this horizontal
    // margin around its text.
    return contents.marginsRemoved(line.textMargins()).width() - 2 * 2;
}

// With a title source the line's placeholder says where the titles come from; the line elides what does
// not fit, and the place to look is at its end. It must fit whole at the size the window opens with and
// at its smallest, in each language.
TEST(TitleLine, ThePlaceholderOfASourceFitsWholeAtTheNormalAndTheSmallestSizeInEachLanguage)
{
    struct Case {
        const char* language;
        const char* place;  // the part that says where to look
    };
    // Each language's placeholder must end with the words that say where titles are set; the rest
    // of the text may change.
    for (const Case c : {Case{"en", "from Settings > Titles"}, Case{"de", "aus Einstellungen > Titel"}}) {
        SCOPED_TRACE(c.language);
        // Installs the translations for the whole application, so the window opened below comes up
        // in that language.
        ASSERT_TRUE(kestrelux::gui::installTranslations(c.language, QStringLiteral(QW_TRANSLATIONS_DIR)));
        // Restores English when the loop body ends, even through a failed ASSERT, so later tests
        // do not run in German.
        struct English {
            ~English() { kestrelux::gui::installTranslations("en", QStringLiteral(QW_TRANSLATIONS_DIR)); }
        } english;
        qwtest::WindowSetup setup;
        setup.config.metadata.source = "file";
        // A file source makes the line read-only with the long placeholder; the file itself need
        // not exist.
        setup.config.metadata.filePath = setup.dir.file("nowplaying.txt");
        auto window = setup.open();
        window->show();
        QLineEdit* line = window->findChild<QLineEdit*>();
        ASSERT_TRUE(line && line->isReadOnly());
        const QString placeholder = line->placeholderText();
        EXPECT_TRUE(placeholder.endsWith(QString::fromUtf8(c.place))) << placeholder.toStdString();

        struct Size {
            const char* name;
            QSize size;
        };
        // The window's opening size is taken before any resize, so the first case checks the size
        // the window opens with.
        for (const Size size : {Size{"normal", window->size()}, Size{"smallest", window->minimumSize()}}) {
            SCOPED_TRACE(size.name);
            window->resize(size.size);
            // The resize is waited for until the window really has that size, because a window
            // manager may apply it late.
            ASSERT_TRUE(qwtest::processUntil([&] { return window->size() == size.size; }));
            // One more pass of the event loop lets the layout give the line its new width before
            // it is measured.
            QApplication::processEvents();
            const int width = textWidth(*line);
            // elidedText returns the text unchanged when it fits in the width, and shortened with
            // an ellipsis when it does not, so equality means no cut.
            const QString shown = line->fontMetrics().elidedText(placeholder, Qt::ElideRight, width);
            EXPECT_EQ(shown.toStdString(), placeholder.toStdString())
                << "needs " << line->fontMetrics().horizontalAdvance(placeholder) << " px, the line has "
                << width << " px at a window width of " << window->width() << " px";
            qwtest::saveScreenshot(*window, QStringLiteral("titleline-%1-%2.png")
                                                .arg(QLatin1String(c.language), QLatin1String(size.name)));
        }
    }
}

// Publishes a title by the manual line, as the user does.
void type(kestrelux::gui::MainWindow& window, const QString& title)
{
    // Takes the window's first QLineEdit, which the tests above treat as the title line.
    QLineEdit* line = window.findChild<QLineEdit*>();
    line->setText(title);
    QTest::keyClick(line, Qt::Key_Return);
}

// Matches the text with its mnemonic ampersand, as the menu defines it, for example "&Exit";
// returns null when no action has that text.
QAction* menuAction(QWidget* window, const QString& text)
{
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text() == text) return action;
    return nullptr;
}

TEST_F(WindowTitles, ConnectOffWritesTheTracklistOrLogsItWhenTheWriteFails)
{
    struct Case {
        const char* name;
        // Through the symlink the file opens for writing without error, but each write fails with
        // no space left.
        bool fullDisk;  // the file's name leads to /dev/full: open works, the write fails
    };
    for (const Case c : {Case{"saved", false}, Case{"disk full", true}}) {
        SCOPED_TRACE(c.name);
        qwtest::TempDir folder;
        qwtest::WindowSetup setup;
        // Copies the fixture's server and secret, but each case uses its own window, clock and
        // folder.
        setup.config = m_setup.config;
        setup.secrets = m_setup.secrets;
        setup.config.recording.directory = folder.path();
        qwtest::ManualClock clock;
        setup.steadyNow = [&clock] { return clock.now(); };
        const std::string file = folder.file("tracklist 2026-12-07 09-00-00.txt");
        if (c.fullDisk) {
            // The name must match the one the window will pick for the list, so the symlink is
            // what gets opened.
            ASSERT_EQ(::symlink("/dev/full", file.c_str()), 0);
        }
        auto window = setup.open();

        // Recording goes on before going on air; the list is only written for a broadcast made
        // while recording.
        qwtest::recordButton(window.get())->click();
        ASSERT_TRUE(qwtest::recordButton(window.get())->isChecked())
            << qwtest::logText(window.get()).toStdString();
        qwtest::connectButton(window.get())->click();
        clock.advance(5s);
        type(*window, "Band - One");
        // The second title comes at 5 + 3718 = 3723 s, that is 1 h 2 min 3 s, which is written
        // "1:02:03"; under an hour the format is minutes and seconds, "00:05".
        clock.advance(3718s);
        type(*window, "Two Without Artist");
        qwtest::connectButton(window.get())->click();
        qwtest::recordButton(window.get())->click();

        const QString list = "00:05  Band - One\n1:02:03  Two Without Artist\n";
        const QString log = qwtest::logText(window.get());
        if (c.fullDisk) {
            // When the write fails, the whole list goes into the log instead, so nothing is lost,
            // and no "saved" line appears.
            EXPECT_TRUE(log.contains("Tracklist:\n" + list)) << log.toStdString();
            EXPECT_FALSE(log.contains("Tracklist saved")) << log.toStdString();
        } else {
            EXPECT_TRUE(log.contains("Tracklist saved: " + QString::fromStdString(file)))
                << log.toStdString();
            EXPECT_EQ(qwtest::readFile(file), list.toStdString());
        }

        // Without a new recording the next Connect off writes nothing.
        const qsizetype lines = log.count("Tracklist");
        qwtest::connectButton(window.get())->click();
        type(*window, "Band - Three");
        qwtest::connectButton(window.get())->click();
        EXPECT_EQ(qwtest::logText(window.get()).count("Tracklist"), lines);
    }
}

TEST_F(WindowTitles, ARecordingsTracklistSurvivesFailedStreamsAndClosing)
{
    qwtest::TempDir folder;
    m_setup.config.recording.directory = folder.path();
    auto window = m_setup.open();
    qwtest::recordButton(window.get())->click();
    qwtest::connectButton(window.get())->click();
    type(*window, "Band - Before The Failure");

    // The server fails: Connect goes off by itself, without its export.
    window->handleSessionStatus("t1", kestrelux::StreamStatus::Failed, {});
    ASSERT_FALSE(qwtest::connectButton(window.get())->isChecked());
    EXPECT_FALSE(qwtest::logHas(window.get(), "Tracklist saved"));

    // Going on air again starts a new list: the old one is saved first.
    m_setup.now = m_setup.now.addSecs(60);
    qwtest::connectButton(window.get())->click();
    ASSERT_TRUE(qwtest::logHas(window.get(), "Tracklist saved: "))
        << qwtest::logText(window.get()).toStdString();
    // The title's time is counted from the broadcast's start, and it came at once, so it is 00:00.
    EXPECT_EQ(qwtest::readFile(folder.file("tracklist 2026-12-07 09-01-00.txt")),
              "00:00  Band - Before The Failure\n");

    // The recording runs on, so the new broadcast's list is saved too, here by closing the program.
    type(*window, "Band - After The Failure");
    m_setup.now = m_setup.now.addSecs(60);
    // Exit is triggered from the menu, so closing goes through the same path as for the user.
    QAction* exit = menuAction(window.get(), "&Exit");
    ASSERT_TRUE(exit);
    exit->trigger();
    // Shutting down finishes in the event loop, so the test waits for it before reading the file.
    ASSERT_TRUE(qwtest::processUntil([&] { return window->hasShutDown(); }));
    // The new list starts with the title that was still playing.
    EXPECT_EQ(qwtest::readFile(folder.file("tracklist 2026-12-07 09-02-00.txt")),
              "00:00  Band - Before The Failure\n00:00  Band - After The Failure\n");
}

// Exit writes only the list of a broadcast that Connect off has not written, with the times counted from
// the broadcast's start: a recording alone has no list, and a list written once does not come again.
TEST_F(WindowTitles, ExitWritesTheTracklistOnlyOfABroadcastNotYetWritten)
{
    using Window = kestrelux::gui::MainWindow;
    struct Case {
        const char* name;
        // Gets the window's clock time by reference, so a case can move it and give a later list a
        // different name.
        std::function<void(Window&, qwtest::ManualClock&, QDateTime& now)> beforeExit;
        std::map<std::string, std::string> files;  // the tracklists in the folder afterwards
    };
    // Each case lists the tracklist files expected afterwards by name and content; an empty map
    // means Exit must write none.
    const Case cases[] = {
        {"a recording alone",
         [](Window& w, qwtest::ManualClock& clock, QDateTime&) {
             qwtest::recordButton(&w)->click();
             // A failed ASSERT inside a lambda only leaves the lambda, which is why the loop below
             // checks HasFatalFailure.
             ASSERT_TRUE(w.streamSession().isRecording()) << qwtest::logText(&w).toStdString();
             clock.advance(2s);
             type(w, "Rec Artist - Rec Song One");
         },
         {}},
        {"a recording after a broadcast that Connect off wrote",
         [](Window& w, qwtest::ManualClock& clock, QDateTime& now) {
             qwtest::connectButton(&w)->click();
             qwtest::recordButton(&w)->click();
             clock.advance(5s);
             type(w, "Band - One");
             qwtest::connectButton(&w)->click();
             // This list is written by Connect off, so Exit must not write it a second time.
             ASSERT_TRUE(qwtest::logHas(&w, "Tracklist saved: ")) << qwtest::logText(&w).toStdString();
             qwtest::recordButton(&w)->click();
             // The second recording starts a minute later, so a list for it would not overwrite
             // the first one's file.
             now = now.addSecs(60);
             qwtest::recordButton(&w)->click();
             ASSERT_TRUE(w.streamSession().isRecording()) << qwtest::logText(&w).toStdString();
             clock.advance(2s);
             type(w, "Band - Two");
         },
         {{"tracklist 2026-12-07 09-00-00.txt", "00:05  Band - One\n"}}},
        {"on air",
         [](Window& w, qwtest::ManualClock& clock, QDateTime&) {
             qwtest::recordButton(&w)->click();
             // The broadcast starts 90 s into the recording; the expected times are counted from
             // the broadcast.
             clock.advance(90s);  // the recording's start is not the broadcast's
             qwtest::connectButton(&w)->click();
             ASSERT_TRUE(qwtest::connectButton(&w)->isChecked()) << qwtest::logText(&w).toStdString();
             clock.advance(2s);
             type(w, "Band - One");
             // Band - One comes 2 s after going on air and Band - Two 61 s later, at 63 s, which
             // is written "01:03".
             clock.advance(61s);
             type(w, "Band - Two");
         },
         {{"tracklist 2026-12-07 09-01-00.txt", "00:02  Band - One\n01:03  Band - Two\n"}}},
        {"a broadcast that failed",
         [](Window& w, qwtest::ManualClock& clock, QDateTime&) {
             qwtest::connectButton(&w)->click();
             qwtest::recordButton(&w)->click();
             clock.advance(2s);
             type(w, "Band - One");
             // Connect goes off by itself, without its export: the list is still the broadcast's.
             w.handleSessionStatus("t1", kestrelux::StreamStatus::Failed, {});
             ASSERT_FALSE(qwtest::connectButton(&w)->isChecked());
         },
         {{"tracklist 2026-12-07 09-01-00.txt", "00:02  Band - One\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::TempDir folder;
        qwtest::WindowSetup setup;
        setup.config = m_setup.config;
        setup.secrets = m_setup.secrets;
        setup.config.recording.directory = folder.path();
        qwtest::ManualClock clock;
        setup.steadyNow = [&clock] { return clock.now(); };
        auto window = setup.open();
        c.beforeExit(*window, clock, setup.now);
        // Stops the whole test after a fatal failure inside the case's lambda, which ASSERT could
        // not do from there.
        if (testing::Test::HasFatalFailure()) return;
        // A minute is added before Exit, so a list written then has a name different from any list
        // written earlier.
        setup.now = setup.now.addSecs(60);  // a list written at Exit has a name of its own
        QAction* exit = menuAction(window.get(), "&Exit");
        ASSERT_TRUE(exit);
        exit->trigger();
        ASSERT_TRUE(qwtest::processUntil([&] { return window->hasShutDown(); }));

        std::map<std::string, std::string> files;
        const QDir dir(QString::fromStdString(folder.path()));
        // Only files matching "tracklist *.txt" are compared; other recording files in the folder
        // are ignored.
        for (const QString& name : dir.entryList({QStringLiteral("tracklist *.txt")}, QDir::Files))
            files[name.toStdString()] = qwtest::readFile(folder.file(name.toStdString()));
        EXPECT_EQ(files, c.files) << qwtest::logText(window.get()).toStdString();
    }
}

TEST_F(WindowTitles, TuneInHearsEachTitleOnlyWhileOnAirAndTheLogFollowsItsAnswers)
{
    std::mutex mutex;
    std::vector<std::string> requests;
    // The answers are given in order of the requests; later requests get the last one, "200 OK".
    const std::vector<std::string> answers = {"200 OK", "200 OK", "403 Forbidden", "200 OK"};
    qwtest::ScriptedServer tunein;
    // Called for each connection the scripted server accepts; it reads the request up to the blank
    // line after the headers and sends one answer.
    ASSERT_TRUE(tunein.start([&](int fd, std::stop_token) {
        const std::string request = qwtest::readUntil(fd, "\r\n\r\n");
        size_t n = 0;
        {
            const std::lock_guard lock(mutex);
            requests.push_back(request);
            // The index is taken under the same lock as the push, so concurrent connections each
            // get a different answer.
            n = requests.size() - 1;
        }
        qwtest::writeAll(fd, "HTTP/1.1 " + answers[std::min(n, answers.size() - 1)] +
                                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }));
    // TuneIn is enabled with a station id and a partner id; the partner key is kept in the
    // secrets.
    m_setup.config.tunein = {true, "s123456", "partner-7"};
    m_setup.secrets["Quillonwave/tunein"] = "partner-secret";
    // TuneIn calls are redirected to the local scripted server in place of the public service.
    m_setup.tuneInServer = std::make_pair(std::string("127.0.0.1"), tunein.port());
    auto window = m_setup.open();
    // Sent before going on air: no request reaches the server, so the request count and the steps
    // start at 0.
    type(*window, "Before - The Show");  // not on air: TuneIn hears nothing
    qwtest::connectButton(window.get())->click();
    ASSERT_TRUE(qwtest::processUntil([&] { return s_icecast->mountIsLive("/titles.mp3"); }));

    const auto count = [&](const QString& text) { return qwtest::logText(window.get()).count(text); };
    struct Step {
        const char* title;
        int arrives;  // "now playing arrives" lines after the answer
        int refused;
    };
    // The counts are totals over the whole log: a second OK in a row adds no line, 403 adds a
    // refusal, and OK after the refusal adds a second "arrives".
    const Step steps[] = {
        {"Band - One", 1, 0}, {"Band - Two", 1, 0}, {"Band - Three", 1, 1}, {"Band - Four", 2, 1}};
    int sent = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        type(*window, step.title);
        ++sent;
        // The request must arrive before the log is checked, so each answer is tied to its own
        // title.
        ASSERT_TRUE(qwtest::processUntil([&] {
            const std::lock_guard lock(mutex);
            return static_cast<int>(requests.size()) == sent;
        }));
        ASSERT_TRUE(qwtest::processUntil([&] {
            return count("TuneIn: now playing arrives.") == step.arrives &&
                   count("TuneIn: TuneIn refused the partner ID or key.") == step.refused;
        })) << qwtest::logText(window.get()).toStdString();
    }
    const std::lock_guard lock(mutex);
    // The first request carries the title and the partner key, so both are sent with every update.
    EXPECT_NE(requests.front().find("Band"), std::string::npos) << requests.front();
    EXPECT_NE(requests.front().find("partner-secret"), std::string::npos) << requests.front();
    // One connection per title on air: the title sent before going on air made none.
    EXPECT_EQ(tunein.connectionsAccepted(), 4);
    qwtest::connectButton(window.get())->click();
}

TEST_F(WindowTitles, OnlyTheNewestTitlesCoverReachesThePanel)
{
    // Only the first title has a cover; the second has none.
    QImage cover(100, 100, QImage::Format_RGB32);
    cover.fill(Qt::blue);
    ASSERT_TRUE(cover.save(QString::fromStdString(m_covers + "/First Band - First Cover.png")));
    const std::string nowPlaying = m_temp.file("nowplaying.txt");
    m_setup.config.metadata.source = "file";
    m_setup.config.metadata.filePath = nowPlaying;
    m_setup.config.metadata.filePattern.clear();
    auto window = openOnAir();

    // Both titles within one pass of the event loop: the first cover's answer comes after the second
    // title took the panel.
    qwtest::writeFile(nowPlaying, "ARTIST=First Band\nTITLE=First Cover\n");
    // With no settle time this poll publishes the first title and starts its cover load.
    window->pollTitleSource();
    qwtest::writeFile(nowPlaying, "ARTIST=Quick Band\nTITLE=No Cover At All\n");
    // The second title takes over before the event loop runs again, so the first cover's answer
    // can only arrive after it.
    window->pollTitleSource();
    ASSERT_TRUE(qwtest::logHas(window.get(), "Title: Quick Band - No Cover At All"))
        << qwtest::logText(window.get()).toStdString();
    QLabel* coverLabel = label(window.get(), "Cover");
    // The placeholder is set as soon as the title changes, without waiting for a cover lookup.
    EXPECT_EQ(coverLabel->toolTip(), "No cover for this title");
    // Whenever the first cover's answer comes, it is dropped.
    ASSERT_TRUE(reachesIcecast(*window, "Quick Band - No Cover At All"));
    // The first cover's answer is dropped, not logged, because its title is no longer the newest.
    EXPECT_FALSE(qwtest::logHas(window.get(), "Cover: ")) << qwtest::logText(window.get()).toStdString();
    EXPECT_EQ(coverLabel->toolTip(), "No cover for this title");
    EXPECT_EQ(coverLabel->text(), QString::fromUtf8("\u266a"));
    qwtest::connectButton(window.get())->click();
}

}  // namespace
