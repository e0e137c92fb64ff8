/*
 * Tests the program settings page by building it from a loaded config, changing its widgets by
 * object name and comparing what it writes back with the loaded config plus the expected edit.
 * Each ProgramFixture puts the translations folder, autostart entry, debug log and crash folder
 * under the test's own folder, so the page reads and creates files only there. The language and
 * number-format cases check how the combo items are gathered, ordered and named, and how unknown
 * stored values survive. Actions that leave the page, opening a file or folder, are collected by a
 * qwtest::UrlCatcher, and message boxes are closed by a timer so the test does not block.
 */
#include "app/autostart.h"
#include "gui/settings/programpage.h"
#include "tests/gui/pagefixture.h"
#include "tests/gui/settingsfixture.h"
#include "tests/gui/urlcatcher.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

using kestrelux::AppConfig;
using kestrelux::gui::ProgramPage;
using kestrelux::gui::localeDisplayName;
using kestrelux::gui::localeTag;
using qwtest::child;

// A fixed day handed to the page through Places, so the date part of the number-format example
// does not depend on when the test runs; the expected label texts further down assume this day.
const QDate kToday(2026, 3, 5);

// A page whose translations, autostart entry, debug log and crash folder lie in the test's folder.
struct ProgramFixture {
    // The translations folder is created even when no codes are given, and each code gets an empty
    // translation file, because the page lists a language just from finding its file, as the
    // language cases show.
    explicit ProgramFixture(const std::string& json, const QStringList& translations = {})
        : file(json), folder(QString::fromStdString(file.folder().path()))
    {
        QDir().mkpath(places().translationsFolder);
        for (const QString& code : translations)
            qwtest::writeFile((places().translationsFolder + "/kestrelux_" + code + ".qm").toStdString(), "");
    }
    // Every path is built from folder, the test's own directory, and the day goes last as the
    // page's notion of today.
    ProgramPage::Places places() const
    {
        return {folder + "/translations", folder + "/autostart/Quillonwave.desktop", folder + "/debug.log",
                folder + "/data/crashes", kToday};
    }
    // Each call builds a new page from the loaded config, so a page sees only what existed on disk
    // when it was made; the autostart test writes its entry before calling this.
    std::unique_ptr<ProgramPage> makePage() const { return std::make_unique<ProgramPage>(file.loaded(), places()); }

    // Declared before folder because folder's initializer calls file.folder(); members are built
    // in declaration order, so swapping the two would read a file not yet constructed.
    qwtest::PageFile file;
    QString folder;
};

// Returns each item's data in combo order, which is the value the page stores, as opposed to the
// display text.
QStringList itemData(const QComboBox* combo)
{
    QStringList data;
    for (int i = 0; i < combo->count(); ++i) data.append(combo->itemData(i).toString());
    return data;
}

// Closes the next message box that opens and keeps its text.
QString closeNextMessageBox(const std::function<void()>& action)
{
    QString text;
    // The message box runs a modal loop inside action(), so nothing after action() could reach it;
    // the timer keeps firing in that nested loop, finds the modal box, records "title|text" and
    // accepts it. If no box opens, the returned text stays empty.
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
    timer.start();
    action();
    return text;
}

TEST(ProgramPage, CheckBoxesAndHotkeysLoadAndWriteBack)
{
    struct Case {
        const char* what;
        std::function<void(ProgramPage&)> edit;
        std::function<void(AppConfig&)> expect;
    };
    const char* json = R"({"version": 1, "minimizeToTray": false, "checkForUpdates": true, "retryWorkflow": false,
        "debugLog": true, "hotkeys": {"connect": "Ctrl+Alt+C", "record": "Meta+F9"}})";
    // Each case edits one control and names the single config field that edit should change; the
    // "nothing" case checks that an untouched page writes back exactly what it loaded.
    const Case cases[] = {
        {"nothing", [](ProgramPage&) {}, [](AppConfig&) {}},
        {"tray", [](ProgramPage& p) { child<QCheckBox>(&p, "minimizeToTray")->setChecked(true); },
         [](AppConfig& c) { c.minimizeToTray = true; }},
        {"updates", [](ProgramPage& p) { child<QCheckBox>(&p, "checkForUpdates")->setChecked(false); },
         [](AppConfig& c) { c.checkForUpdates = false; }},
        {"retry", [](ProgramPage& p) { child<QCheckBox>(&p, "retryWorkflow")->setChecked(true); },
         [](AppConfig& c) { c.retryWorkflow = true; }},
        {"debug log", [](ProgramPage& p) { child<QCheckBox>(&p, "debugLog")->setChecked(false); },
         [](AppConfig& c) { c.debugLog = false; }},
        {"connect key",
         [](ProgramPage& p) { child<QKeySequenceEdit>(&p, "hotkeyConnect")->setKeySequence(QKeySequence("Alt+Shift+1")); },
         [](AppConfig& c) { c.hotkeys.connect = "Alt+Shift+1"; }},
        {"record key cleared", [](ProgramPage& p) { child<QKeySequenceEdit>(&p, "hotkeyRecord")->clear(); },
         [](AppConfig& c) { c.hotkeys.record = ""; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture and page per case, so one case's edit cannot show up in the next.
        ProgramFixture f(json);
        auto page = f.makePage();
        // The loaded state is checked before every edit, so a case fails here if loading is wrong
        // rather than in the write-back.
        EXPECT_FALSE(child<QCheckBox>(page.get(), "minimizeToTray")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(page.get(), "checkForUpdates")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(page.get(), "retryWorkflow")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(page.get(), "debugLog")->isChecked());
        EXPECT_EQ(child<QKeySequenceEdit>(page.get(), "hotkeyConnect")->keySequence(), QKeySequence("Ctrl+Alt+C"));
        EXPECT_EQ(child<QKeySequenceEdit>(page.get(), "hotkeyRecord")->keySequence(), QKeySequence("Meta+F9"));
        c.edit(*page);
        // The expectation starts from the loaded config, so any field the page does not show must
        // pass through unchanged for the comparison to hold.
        AppConfig expected = f.file.loaded();
        c.expect(expected);
        EXPECT_EQ(f.file.writtenBack(*page), expected);
    }
}

TEST(ProgramPage, HotkeyKeepsOnlyTheFirstCombinationAndTheClearButtonEmptiesIt)
{
    ProgramFixture f(R"({"version": 1})");
    auto page = f.makePage();
    auto* connect = child<QKeySequenceEdit>(page.get(), "hotkeyConnect");
    EXPECT_TRUE(connect->isClearButtonEnabled());
    QTest::keyClick(connect, Qt::Key_Control, Qt::ControlModifier);  // a modifier alone records nothing
    EXPECT_TRUE(connect->keySequence().isEmpty());
    QTest::keyClick(connect, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    // Done at once: no second combination joins it.
    EXPECT_EQ(connect->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    EXPECT_EQ(f.file.writtenBack(*page).hotkeys.connect, "Ctrl+Alt+R");
    // Another combination replaces it and stays alone too.
    QTest::keyClick(connect, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(connect, Qt::Key_F9, Qt::MetaModifier);
    EXPECT_EQ(connect->keySequence().count(), 1);
    EXPECT_EQ(f.file.writtenBack(*page).hotkeys.connect, "Meta+F9");

    // The clear button is reached the way a user would: the line edit inside the key sequence edit
    // carries Qt's own clear action under this object name, and the tool button showing that
    // action is clicked instead of calling clear().
    auto* field = connect->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QAction* clear = nullptr;
    for (QAction* action : field->findChildren<QAction*>())
        if (action->objectName() == QLatin1String("_q_qlineeditclearaction")) clear = action;
    ASSERT_NE(clear, nullptr);
    QToolButton* clearButton = nullptr;
    for (QToolButton* button : field->findChildren<QToolButton*>())
        if (button->defaultAction() == clear) clearButton = button;
    ASSERT_NE(clearButton, nullptr);
    clearButton->click();
    EXPECT_EQ(f.file.writtenBack(*page).hotkeys.connect, "");
}

TEST(ProgramPage, LanguagesComeFromTheTranslationsFolder)
{
    struct Case {
        const char* what;
        QStringList files;
        const char* stored;
        QStringList items;  // item data in order
        const char* selected;
        bool rowShown;
    };
    // "auto" and "en" always lead; translations follow sorted by code, so pt_BR, de, fr become de,
    // fr, pt_BR. A stored code with no file, or one differing only in letter case such as "DE"
    // next to "de", is appended so it is not lost, and it shows the row. With only the two fixed
    // items the row is hidden.
    const Case cases[] = {
        {"only the built-in language", {}, "auto", {"auto", "en"}, "auto", false},
        {"built-in chosen", {}, "en", {"auto", "en"}, "en", false},
        {"one translation", {"de"}, "de", {"auto", "en", "de"}, "de", true},
        {"several, in file order", {"pt_BR", "de", "fr"}, "auto", {"auto", "en", "de", "fr", "pt_BR"}, "auto", true},
        {"stored without a file", {}, "nl", {"auto", "en", "nl"}, "nl", true},
        {"letter case counts", {"de"}, "DE", {"auto", "en", "de", "DE"}, "DE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture f(std::string(R"({"version": 1, "language": ")") + c.stored + "\"}", c.files);
        auto page = f.makePage();
        auto* language = child<QComboBox>(page.get(), "language");
        EXPECT_EQ(itemData(language), c.items);
        EXPECT_EQ(language->currentData().toString(), c.selected);
        EXPECT_EQ(language->isVisibleTo(page.get()), c.rowShown);
        // The label is found through the form layout, because hiding the row must hide the label
        // along with the combo.
        auto* form = qobject_cast<QFormLayout*>(language->parentWidget()->layout());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->labelForField(language)->isVisibleTo(page.get()), c.rowShown);
        EXPECT_EQ(f.file.writtenBack(*page).language, c.selected);
    }
    // Item texts: the automatic entry, then English, then each translation under its own
    // language's name.
    ProgramFixture f(R"({"version": 1})", {"de"});
    auto page = f.makePage();
    auto* language = child<QComboBox>(page.get(), "language");
    EXPECT_EQ(language->itemText(0), "Automatic (system language)");
    EXPECT_EQ(language->itemText(1), "English");
    EXPECT_EQ(language->itemText(2), "Deutsch");
}

TEST(ProgramPage, NumberFormatSelectsTheTagAndKeepsUnknownValues)
{
    struct Case {
        const char* stored;
        const char* selected;  // data of the selected item, also what is written back
        bool extra;            // selected as an appended last item
    };
    // Stored values become tags: "de_DE" and "de-DE" both select "de-DE", and "fr" selects "fr-FR"
    // since the full tag of that locale is chosen. An unknown "xx_YY" is kept as an extra last
    // item showing its raw text, and an empty value falls back to "auto".
    const Case cases[] = {
        {"auto", "auto", false},   {"de_DE", "de-DE", false}, {"de-DE", "de-DE", false},
        {"de_AT", "de-AT", false}, {"en_US", "en-US", false}, {"fr", "fr-FR", false},
        {"xx_YY", "xx_YY", true},  {"", "auto", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ProgramFixture f(std::string(R"({"version": 1, "formatLocale": ")") + c.stored + "\"}");
        auto page = f.makePage();
        auto* format = child<QComboBox>(page.get(), "formatLocale");
        EXPECT_EQ(format->currentData().toString(), c.selected);
        EXPECT_EQ(format->currentIndex() == format->count() - 1, c.extra);
        if (c.extra) {
            EXPECT_EQ(format->currentText(), c.selected);
        }
        EXPECT_EQ(f.file.writtenBack(*page).formatLocale, c.selected);
    }

    ProgramFixture f(R"({"version": 1})");
    auto page = f.makePage();
    auto* format = child<QComboBox>(page.get(), "formatLocale");
    // Item 0 is the system entry; the rest are distinct real locales with non-empty tags. The loop
    // starts at 2 and compares each item with the one before, so items 1 onward are sorted by text
    // while item 0 stays first.
    EXPECT_EQ(format->itemText(0), "System: " + localeDisplayName(QLocale::system()));
    QStringList data = itemData(format);
    EXPECT_EQ(data.count("de-DE"), 1);
    EXPECT_FALSE(data.contains("C"));
    EXPECT_FALSE(data.contains(""));
    EXPECT_EQ(data.removeDuplicates(), 0);
    for (int i = 2; i < format->count(); ++i)  // the locales, sorted by their text
        EXPECT_LE(QString::localeAwareCompare(format->itemText(i - 1), format->itemText(i)), 0) << i;
    EXPECT_EQ(format->itemText(format->findData("de-DE")), "Deutsch (Deutschland)");
}

TEST(ProgramPage, NumberFormatExampleFollowsTheSelection)
{
    ProgramFixture f(R"({"version": 1, "formatLocale": "de_DE"})");
    auto page = f.makePage();
    auto* format = child<QComboBox>(page.get(), "formatLocale");
    auto* example = child<QLabel>(page.get(), "formatExample");
    // German writes the decimal comma and day-month-year, and the label follows the combo at once
    // when the selection moves to en-US.
    EXPECT_EQ(example->text(), QString::fromUtf8("Example: -18,0 · 5. März 2026"));
    format->setCurrentIndex(format->findData("en-US"));
    EXPECT_EQ(example->text(), QString::fromUtf8("Example: -18.0 · March 5, 2026"));
    format->setCurrentIndex(0);
    QLocale system = QLocale::system();
    // For the system locale only the number part is checked, since the date part depends on the
    // machine; the example leaves out group separators, so the expected number is formatted the
    // same way.
    system.setNumberOptions(QLocale::OmitGroupSeparator);
    EXPECT_TRUE(example->text().startsWith("Example: " + system.toString(-18.0, 'f', 1) + QString::fromUtf8(" · ")));
}

TEST(ProgramPage, AutostartStateComesFromTheEntryFile)
{
    struct Case {
        const char* what;
        std::function<QByteArray()> entry;  // null: no file
        bool checked;
    };
    // The box is ticked only for an entry whose command line is this program's own and which is
    // not marked Hidden=true; an entry for another path or a hidden one counts as off.
    const Case cases[] = {
        {"no entry", nullptr, false},
        {"our entry", [] { return kestrelux::gui::Autostart::entryText(kestrelux::gui::Autostart::commandLine()); },
         true},
        {"another program's path",
         [] {
             return kestrelux::gui::Autostart::entryText(
                 kestrelux::gui::Autostart::commandLineFor(QStringLiteral("/opt/old/quillonwave")));
         },
         false},
        {"hidden",
         [] {
             return kestrelux::gui::Autostart::entryText(kestrelux::gui::Autostart::commandLine()) + "Hidden=true\n";
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture f(R"({"version": 1})");
        // A null entry function means no file is written, the "no entry" case.
        if (c.entry) {
            QDir().mkpath(f.folder + "/autostart");
            qwtest::writeFile(f.places().autostartEntry.toStdString(), c.entry().toStdString());
        }
        auto page = f.makePage();
        auto* box = child<QCheckBox>(page.get(), "autostart");
        EXPECT_EQ(box->text(), "Start when I log in");
        EXPECT_EQ(box->isChecked(), c.checked);
        EXPECT_EQ(page->autostartChecked(), c.checked);
        box->toggle();
        EXPECT_EQ(page->autostartChecked(), !c.checked);
        // The page only reports the choice; the file is the main window's to change.
        EXPECT_EQ(QFile::exists(f.places().autostartEntry), bool(c.entry));
    }
}

TEST(ProgramPage, ShowLogOpensTheFileOrExplainsWhereItWillBe)
{
    ProgramFixture f(R"({"version": 1})");
    auto page = f.makePage();
    qwtest::UrlCatcher desktop;
    auto* showLog = child<QPushButton>(page.get(), "showDebugLog");
    EXPECT_EQ(showLog->toolTip(), f.places().debugLog);
    EXPECT_TRUE(child<QCheckBox>(page.get(), "debugLog")->toolTip().contains(f.places().debugLog));

    // Without a log file, clicking explains where the log will appear, opens nothing and creates
    // no file; once the file exists the same click opens it.
    const QString text = closeNextMessageBox([&] { showLog->click(); });
    EXPECT_EQ(text, "Debug log|There is no debug log yet. Tick the box, click OK, and it appears at:\n" +
                        f.places().debugLog);
    EXPECT_TRUE(desktop.urls.isEmpty());
    EXPECT_FALSE(QFile::exists(f.places().debugLog));

    qwtest::writeFile(f.places().debugLog.toStdString(), "2026-03-05 10:00:00.000 LOG started\n");
    showLog->click();
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(f.places().debugLog)});
}

TEST(ProgramPage, CrashReportsMakesTheFolderAndOpensIt)
{
    ProgramFixture f(R"({"version": 1})");
    auto page = f.makePage();
    qwtest::UrlCatcher desktop;
    ASSERT_FALSE(QFile::exists(f.places().crashReports));
    // The crash folder is created on the click, including missing parent folders, and then opened.
    child<QPushButton>(page.get(), "crashReports")->click();
    EXPECT_TRUE(QFileInfo(f.places().crashReports).isDir());
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(f.places().crashReports)});
}

TEST(ProgramPage, LocaleNamesAndTags)
{
    struct Case {
        const char* locale;
        const char* name;
        const char* tag;
    };
    // Names are the locale's own language and territory, beginning with a capital as "Français"
    // and "Srpski" show; tags join the parts with hyphens and keep the script, as in "sr-Latn-RS".
    const Case cases[] = {
        {"de_DE", "Deutsch (Deutschland)", "de-DE"},
        {"de_CH", "Schweizer Hochdeutsch (Schweiz)", "de-CH"},
        {"en_US", "American English (United States)", "en-US"},
        {"fr_FR", "Français (France)", "fr-FR"},
        {"sr_Latn_RS", "Srpski (Srbija)", "sr-Latn-RS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(localeDisplayName(locale), QString::fromUtf8(c.name));
        EXPECT_EQ(localeTag(locale), c.tag);
    }
    EXPECT_EQ(localeTag(QLocale::c()), "");
    EXPECT_EQ(localeTag(QLocale(QStringLiteral("xx_YY"))), "");  // Qt makes the C locale of it
}

}  // namespace
