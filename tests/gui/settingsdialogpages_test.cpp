/*
 * Drives the settings dialog's Titles, Recording, Schedule and Program pages through their
 * widgets, each found by object name with child, which fails the test when a name is missing. One
 * test edits the pages and reads the result back through editedConfig and the two results that are
 * not configuration keys. Another checks that the four pages fit the dialog at its minimum size
 * under the German translation, for each of four title sources. The last answers each Browse
 * button's modal file dialog from a QTimer that polls the active modal widget every 5 ms.
 */
#include "app/translations.h"
#include "gui/settings/schedulepage.h"
#include "gui/settings/settingsdialog.h"
#include "tests/gui/pagefixture.h"
#include "tests/gui/settingsfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

namespace {

using kestrelux::AppConfig;
using kestrelux::gui::SettingsDialog;
using qwtest::child;

// The dialog reads the Titles, Recording, Schedule and Program pages back with the others, and hands
// on the two results that are no configuration keys. The file has a server: without one the Servers
// page would add its first.
TEST(SettingsDialogPages, EditedConfigReadsTheFourPagesBack)
{
    qwtest::PageFile file(R"({"version": 1, "metadata": {"source": "file"}, "recording": {"enabled": true},
        "schedule": [{"name": "Night", "days": 127, "startMinute": 1380}], "retryWorkflow": true,
        "tunein": {"enabled": true},
        "servers": [{"id": "0123456789ab", "name": "Main", "url": "http://127.0.0.1:8000/live.mp3"}],
        "activeServerId": "0123456789ab"})");
    // Untouched, the dialog must give back exactly the loaded configuration, so every difference
    // checked further down comes from the edits that follow.
    SettingsDialog dialog(file.loaded(), {});
    EXPECT_EQ(dialog.editedConfig(), file.loaded());

    // The spaces around the pattern are typed on purpose: the expected filePattern below has them
    // trimmed away.
    child<QLineEdit>(&dialog, "titlePattern")->setText(" %title% / %artist% ");
    // The partner key is not part of AppConfig, so it is checked through editedTuneInPartnerKey
    // and never appears in expected.
    QTest::keyClicks(child<QLineEdit>(&dialog, "tuneInPartnerKey"), "partner");
    // Choosing the whole-hour split is expected to set two fields: splitOnWholeHour to true and
    // splitMinutes to 60.
    child<QRadioButton>(&dialog, "splitOnHour")->setChecked(true);
    // One click of Add appends one block, equal to what SchedulePage::newBlock() returns.
    child<QPushButton>(&dialog, "scheduleAdd")->click();
    child<QCheckBox>(&dialog, "retryWorkflow")->setChecked(false);
    // Autostart is flipped from whatever state it opens in, so the check compares against the
    // box's final state rather than against a fixed value.
    auto* autostart = child<QCheckBox>(&dialog, "autostart");
    autostart->toggle();

    // Starts from the loaded file and applies only the four edits that land in the configuration.
    AppConfig expected = file.loaded();
    expected.metadata.filePattern = "%title% / %artist%";
    expected.recording.splitOnWholeHour = true;
    expected.recording.splitMinutes = 60;
    expected.schedule.push_back(kestrelux::gui::SchedulePage::newBlock());
    expected.retryWorkflow = false;
    EXPECT_EQ(dialog.editedConfig(), expected);
    EXPECT_EQ(dialog.editedTuneInPartnerKey(), "partner");
    EXPECT_EQ(dialog.autostartChecked(), autostart->isChecked());
}

// Translated texts are longer; the pages still fit the smallest dialog, whatever the title source shows.
TEST(SettingsDialogPages, TheFourPagesFitTheSmallestDialogInGerman)
{
    // Installs German for the whole application; the last line of the test puts English back, so
    // later tests in the same process get their English texts again.
    ASSERT_TRUE(kestrelux::gui::installTranslations(QStringLiteral("de"), QStringLiteral(QW_TRANSLATIONS_DIR)));
    // Each title source is tried in turn, because the fit must hold whatever widgets the Titles
    // page shows for it.
    for (const char* source : {"manual", "file", "player", "tcp"}) {
        SCOPED_TRACE(source);
        AppConfig config;
        config.metadata.source = source;
        config.recording.enabled = true;
        // Two default blocks, so that the Schedule page has rows to lay out.
        config.schedule.resize(2);
        config.language = "pt_BR";
        config.formatLocale = "sw_CD";
        SettingsDialog dialog(config, {});
        dialog.show();
        // Shrinks the shown dialog to its minimum size, the narrowest case the pages must fit.
        dialog.resize(dialog.minimumSize());
        for (const char* name : {"titles", "recording", "schedule", "program"}) {
            dialog.showPage(QString::fromLatin1(name));
            // Lets the layouts settle after the page switch, before any width is measured.
            QApplication::processEvents();
            QWidget* shown = dialog.findChild<QStackedWidget*>()->currentWidget();
            ASSERT_EQ(shown->objectName(), name);
            // A page may sit in a QScrollArea; in that case the room is the viewport's width and
            // the page is the area's widget, otherwise the stacked page itself.
            auto* area = qobject_cast<QScrollArea*>(shown);
            QWidget* page = area ? area->widget() : shown;
            const int room = area ? area->viewport()->width() : shown->width();
            // Both the page's minimum hint and its actual width must fit within the room, so no
            // part of the page is cut off or pushed past the visible width.
            EXPECT_LE(page->minimumSizeHint().width(), room) << name;
            EXPECT_LE(page->width(), room) << name;
        }
    }
    // Restores English, because the earlier installTranslations call changed it for the whole
    // process.
    kestrelux::gui::installTranslations(QStringLiteral("en"), QStringLiteral(QW_TRANSLATIONS_DIR));
}

// Each "Browse..." puts what its file dialog returns into its field, and Cancel leaves the field alone.
TEST(SettingsDialogPages, BrowseButtonsFillTheirFields)
{
    struct Case {
        const char* button;
        const char* field;
        const char* caption;
        const char* chosen;  // relative to the test folder
    };
    // One case per Browse button, with the caption its file dialog must show and the entry to
    // pick.
    const Case cases[] = {
        {"titleFileBrowse", "titleFilePath", "Now playing file", "np/nowplaying.txt"},
        {"titleCoverBrowse", "titleCoverFolder", "Cover folder", "covers"},
        {"recordingBrowse", "recordingDirectory", "Folder for recordings", "shows"},
    };
    // The subfolders and the file must exist so that the file dialog can select them.
    qwtest::TempDir folder;
    const QString base = QString::fromStdString(folder.path());
    QDir(base).mkpath("np");
    QDir(base).mkpath("covers");
    QDir(base).mkpath("shows");
    qwtest::writeFile(folder.file("np/nowplaying.txt"), "Artist - Title\n");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Each button is pressed twice, once cancelled and once accepted, each time with a fresh
        // dialog.
        for (const bool accept : {false, true}) {
            AppConfig config;
            config.recording.enabled = true;  // else its options are greyed out
            SettingsDialog dialog(config, {});
            auto* field = child<QLineEdit>(&dialog, c.field);
            // The field's text is also the expected result after Cancel.
            field->setText(base);  // where the dialog starts
            QString caption;
            // The click below blocks inside the file dialog's own event loop; the timer keeps
            // firing in that loop every 5 ms and acts once the dialog is visible.
            QTimer timer;
            timer.setInterval(5);
            QObject::connect(&timer, &QTimer::timeout, [&] {
                auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                // Before the file dialog is up, the tick returns and the next tick tries again.
                if (!files || !files->isVisible()) return;
                caption = files->windowTitle();
                if (!accept) {
                    files->reject();
                    return;
                }
                // Selects an absolute path, for example base + "/np/nowplaying.txt".
                files->selectFile(base + "/" + c.chosen);
                static_cast<QDialog*>(files)->accept();  // QFileDialog keeps its own accept protected
            });
            timer.start();
            // The click returns only after the timer has closed the file dialog.
            child<QPushButton>(&dialog, c.button)->click();
            EXPECT_EQ(caption.toStdString(), c.caption);
            // Accepted, the field holds the chosen path, for example base/np/nowplaying.txt;
            // cancelled, it still holds base.
            EXPECT_EQ(field->text().toStdString(), (accept ? base + "/" + c.chosen : base).toStdString());
        }
    }
}

}  // namespace
