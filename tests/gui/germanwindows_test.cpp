// The real windows and dialogs in German: no text a user can see (labels, buttons, items, tips,
// placeholders, titles, menus, the log) may be left in English. English shows up either as a source
// text of the translation file or as English words in a text that never went through the translation.
#include "tests/gui/modalanswers.h"
#include "tests/gui/serverspagefixture.h"
#include "tests/gui/windowfixture.h"

#include "app/crashhandler.h"
#include "app/translations.h"
#include "gui/common/historydialog.h"
#include "gui/settings/serversounddialog.h"
#include "gui/settings/servervideodialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

using kestrelux::gui::installTranslations;
using qwtest::ModalAnswers;

// The English texts that the German file translates differently ("Server:" and "AAC" read the same).
QSet<QString> translatedSources()
{
    // Reads the German .ts file as XML. Each source text is remembered, and at the translation
    // that follows it, the source is kept only if the translation differs. If the file fails to
    // open, that failure is recorded and the set comes back empty.
    QSet<QString> sources;
    QFile file(QStringLiteral(QW_GERMAN_TS));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << QW_GERMAN_TS;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // IncludeChildElements reads the full text even when a translation holds child
            // elements, instead of stopping at them.
            const QString translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // This relies on each source element coming before its translation element.
            if (translation != source) sources.insert(source);
        }
    }
    return sources;
}

// One text as the user sees it, and where it was found.
struct Shown {
    QString where;
    QString text;
};

QString describe(const QObject* object)
{
    // Gives the class name, plus the object name when there is one, for example "QLabel
    // testResult".
    const QString name = object->objectName();
    return QString::fromLatin1(object->metaObject()->className()) +
           (name.isEmpty() ? QString() : QStringLiteral(" ") + name);
}

// Every text of the widget tree, hidden rows included (another server type or setting shows them).
QList<Shown> textsOf(const QWidget* root)
{
    QList<Shown> texts;
    // Blank and whitespace-only texts are skipped, so unset tips and placeholders never count. The
    // place is the widget's description followed by what kind of text it is.
    const auto add = [&texts](const QObject* object, const QString& what, const QString& text) {
        if (!text.trimmed().isEmpty()) texts.append({describe(object) + u' ' + what, text});
    };
    // The root is checked with all of its descendants, since findChildren searches recursively.
    QList<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<QWidget*>())
        widgets.append(child);
    add(root, QStringLiteral("title"), root->windowTitle());
    for (const QWidget* widget : widgets) {
        add(widget, QStringLiteral("tip"), widget->toolTip());
        if (auto* label = qobject_cast<const QLabel*>(widget))
            add(label, QStringLiteral("text"), label->text());
        if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            add(button, QStringLiteral("text"), button->text());
        if (auto* box = qobject_cast<const QGroupBox*>(widget))
            add(box, QStringLiteral("title"), box->title());
        if (auto* edit = qobject_cast<const QLineEdit*>(widget))
            add(edit, QStringLiteral("placeholder"), edit->placeholderText());
        if (auto* edit = qobject_cast<const QPlainTextEdit*>(widget)) {
            // Each line of a plain text view, such as the log, is checked and reported on its own.
            for (const QString& line : edit->toPlainText().split(u'\n'))
                add(edit, QStringLiteral("line"), line);
            add(edit, QStringLiteral("placeholder"), edit->placeholderText());
        }
        // The special value is read from every spin box kind; suffix and prefix only from
        // QSpinBox.
        if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
            add(spin, QStringLiteral("special value"), spin->specialValueText());
        if (auto* spin = qobject_cast<const QSpinBox*>(widget)) {
            add(spin, QStringLiteral("suffix"), spin->suffix());
            add(spin, QStringLiteral("prefix"), spin->prefix());
        }
        // Languages and number formats are named in their own words.
        const bool ownWords = widget->objectName() == QLatin1String("language") ||
                              widget->objectName() == QLatin1String("formatLocale");
        // Combos named "language" or "formatLocale" are skipped entirely. For all other combos,
        // each item's text and its tooltip from ToolTipRole are checked.
        if (auto* combo = qobject_cast<const QComboBox*>(widget); combo && !ownWords) {
            for (int i = 0; i < combo->count(); ++i) {
                add(combo, QStringLiteral("item"), combo->itemText(i));
                add(combo, QStringLiteral("item tip"), combo->itemData(i, Qt::ToolTipRole).toString());
            }
        }
        if (auto* tabs = qobject_cast<const QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs, QStringLiteral("tab"), tabs->tabText(i));
        if (auto* list = qobject_cast<const QListWidget*>(widget))
            for (int i = 0; i < list->count(); ++i)
                add(list, QStringLiteral("item"), list->item(i)->text());
        // Only the header and top-level rows of a tree are read; child items are not visited.
        if (auto* tree = qobject_cast<const QTreeWidget*>(widget)) {
            for (int column = 0; column < tree->columnCount(); ++column) {
                add(tree, QStringLiteral("header"), tree->headerItem()->text(column));
                add(tree, QStringLiteral("header tip"), tree->headerItem()->toolTip(column));
                for (int row = 0; row < tree->topLevelItemCount(); ++row) {
                    add(tree, QStringLiteral("cell"), tree->topLevelItem(row)->text(column));
                    add(tree, QStringLiteral("cell tip"), tree->topLevelItem(row)->toolTip(column));
                }
            }
        }
        // Columns without a header item are skipped.
        if (auto* table = qobject_cast<const QTableWidget*>(widget))
            for (int column = 0; column < table->columnCount(); ++column)
                if (const QTableWidgetItem* header = table->horizontalHeaderItem(column))
                    add(table, QStringLiteral("header"), header->text());
    }
    // Actions include menu entries. A tip that only repeats the text without its '&' mnemonic is
    // dropped, so the same text is not reported twice.
    for (const QAction* action : root->findChildren<QAction*>()) {
        add(action, QStringLiteral("text"), action->text());
        add(action, QStringLiteral("tip"),
            action->toolTip() == action->text().remove(u'&') ? QString() : action->toolTip());
    }
    return texts;
}

// The texts of the list that a German user would find in English.
class EnglishFinder {
public:
    // A text counts as English in two cases. First, if it exactly matches a source the German file
    // translates differently. Otherwise, markup, tokens containing a slash, backslash or star, and
    // the allowed phrases are removed, and the rest is searched for an English marker word. Only
    // the first word found is reported. For example, "Open <b>file</b> C:\x" loses "<b>", "</b>"
    // and "C:\x", and "file" then matches. Word boundaries let "testen" pass.
    QStringList englishIn(const QList<Shown>& texts) const
    {
        QStringList found;
        for (const Shown& shown : texts) {
            if (m_sources.contains(shown.text)) {
                found << shown.where + QStringLiteral(": untranslated \"") + shown.text + u'"';
                continue;
            }
            QString words = shown.text;
            words.remove(m_markup).remove(m_addresses);
            // Allowed phrases are removed verbatim, before the word search can find "your" inside
            // them.
            for (const QString& allowed : m_allowed)
                words.remove(allowed);
            if (const QRegularExpressionMatch match = m_englishWord.match(words); match.hasMatch())
                found << shown.where + QStringLiteral(": English \"") + match.captured() +
                             QStringLiteral("\" in \"") + shown.text + u'"';
        }
        return found;
    }

private:
    // Loaded once per finder, and so once per fixture instance.
    QSet<QString> m_sources = translatedSources();
    // Any tag is removed, attributes included.
    QRegularExpression m_markup{QStringLiteral("<[^>]*>")};
    // Addresses, paths and file patterns are not language.
    QRegularExpression m_addresses{QStringLiteral(R"(\S*[/\\*]\S*)")};
    // Words that German never uses but nearly every English sentence or label does.
    QRegularExpression m_englishWord{
        QStringLiteral(R"(\b(the|and|or|your|you|with|not|is|are|this|to|of|for|from|when|only|no|yes|)"
                       R"(click|choose|please|none|never|server type|test|settings|file|folder|cancel)\b)"),
        QRegularExpression::CaseInsensitiveOption};
    // Names of other programs' menus, which their users see in English.
    QStringList m_allowed{QStringLiteral("Register your application")};
};

// The sample configuration: one server of each type, named so that the names are no English.
kestrelux::AppConfig sampleConfig()
{
    // One server per type, so each type's editor can be checked. Recording, a schedule entry and
    // the listener file are turned on so the windows have these features enabled.
    kestrelux::AppConfig config;
    config.servers = {
        qwtest::serverProfile("a", "Sender Eins", "icecast2", "http://radio.example.com:8000/live.mp3"),
        qwtest::serverProfile("b", "Sender Zwei", "shoutcast2", "http://radio.example.com:8002/"),
        qwtest::serverProfile("c", "Sender Drei", "shoutcast", "http://radio.example.com:8004/"),
        qwtest::serverProfile("d", "Sender Vier", "rtmp", "rtmp://live.example.com/app"),
    };
    config.activeServerId = "a";
    config.recording.enabled = true;
    config.schedule.resize(1);
    config.schedule[0].name = "Frühschicht";
    config.listenerFile.enabled = true;
    return config;
}

class GermanWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the translation changes here; the locale stays as it is.
        ASSERT_TRUE(installTranslations(QStringLiteral("de"), QStringLiteral(QW_TRANSLATIONS_DIR)));
    }
    void TearDown() override
    {
        installTranslations(QStringLiteral("en"), QStringLiteral(QW_TRANSLATIONS_DIR));
    }

    // An empty list fails at once, so a window that yields no texts cannot pass. Each English find
    // is its own failure, so all of them are listed.
    void expectGerman(const QList<Shown>& texts, const char* what)
    {
        ASSERT_FALSE(texts.isEmpty()) << what;
        for (const QString& fault : m_finder.englishIn(texts))
            ADD_FAILURE() << what << ": " << fault.toStdString();
    }

    EnglishFinder m_finder;
};

TEST_F(GermanWindows, SettingsDialogEveryPageAndTheServerEditorOfEachServerType)
{
    qwtest::ServersDialog servers(sampleConfig());
    servers.openMoreOptions();
    expectGerman(textsOf(servers.dialog.get()), "settings dialog");
    // Row 0's editor is already part of the dialog's texts, so the loop starts at row 1.
    // processEvents lets the editor switch to the chosen server before its texts are read.
    for (int row = 1; row < servers.list()->count(); ++row) {
        servers.list()->setCurrentRow(row);
        QApplication::processEvents();
        SCOPED_TRACE(servers.list()->item(row)->text().toStdString());
        expectGerman(textsOf(servers.editor()), "server editor");
    }

    // The connection test without a password, and the question before a server goes.
    servers.list()->setCurrentRow(0);
    // No secret is stored, so the test runs without a password and must still show a non-empty
    // result.
    servers.field<QAbstractButton>("testConnection")->click();
    QApplication::processEvents();
    EXPECT_FALSE(servers.field<QLabel>("testResult")->text().isEmpty());
    expectGerman(textsOf(servers.editor()), "connection test");
    QList<Shown> question;
    {
        // The handler collects the box's texts and then rejects it with a queued call, which takes
        // effect once the handler returns. Rejecting keeps the server, so four remain.
        ModalAnswers answers({[&question](QWidget* box) {
            question = textsOf(box);
            QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
        }});
        servers.field<QAbstractButton>("deleteServer")->click();
        // Fails if the question never appeared.
        EXPECT_TRUE(answers.done());
    }
    expectGerman(question, "delete question");
    EXPECT_EQ(servers.list()->count(), 4);
}

TEST_F(GermanWindows, PerServerSoundAndVideoDialogs)
{
    // Both dialogs are built directly with empty settings and no parent.
    const kestrelux::gui::ServerSoundDialog sound(QStringLiteral("Sender Eins"), {}, nullptr);
    expectGerman(textsOf(&sound), "sound dialog");
    const kestrelux::gui::ServerVideoDialog video(QStringLiteral("Sender Vier"), {}, 6000,
                                                  {QStringLiteral("Radio Sonnenschein"), {}, {}}, nullptr);
    expectGerman(textsOf(&video), "video dialog");
}

TEST_F(GermanWindows, ListenerHistoryWithAndWithoutRows)
{
    qwtest::TempDir dir;
    // Checked first with no rows, then with two rows one minute apart for server "a". The filled
    // dialog is given "Sender Eins" as the name for "a".
    const kestrelux::gui::HistoryDialog empty(std::vector<kestrelux::ListenerHistoryRow>{}, dir.file("h.csv"),
                                              nullptr);
    expectGerman(textsOf(&empty), "empty history");
    std::vector<kestrelux::ListenerHistoryRow> rows(2);
    rows[0].time = 1765000000;
    rows[0].server = "a";
    rows[0].listeners = 3;
    rows[1] = rows[0];
    rows[1].time += 60;
    const kestrelux::gui::HistoryDialog filled(rows, dir.file("h.csv"), nullptr, {{"a", "Sender Eins"}});
    expectGerman(textsOf(&filled), "history");
}

TEST_F(GermanWindows, MainWindowItsImportDialogAndTheCrashNotice)
{
    // Emptying the dump folder and the "crash" settings makes the empty dump file created below
    // count as a crash not yet reported, so reportPreviousCrash has something to show.
    const QString crashes = kestrelux::crashDumpFolder();
    QDir(crashes).removeRecursively();
    QSettings().remove(QStringLiteral("crash"));  // no report counts as seen before
    ASSERT_TRUE(QDir().mkpath(crashes));
    QFile dump(crashes + QStringLiteral("/Quillonwave-1.0.49-20261205-080000.dmp"));
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.close();

    qwtest::WindowSetup setup;
    setup.config = sampleConfig();
    auto window = setup.open();
    window->show();
    // Called before collecting, so the window's statistics texts are checked as well.
    window->updateStats();
    expectGerman(textsOf(window.get()), "main window");

    QList<Shown> import;
    {
        ModalAnswers answers({[&import](QWidget* dialog) {
            import = textsOf(dialog);
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }});
        window->onImport();
        EXPECT_TRUE(answers.done());
    }
    expectGerman(import, "import dialog");

    window->reportPreviousCrash();
    QMessageBox* notice = nullptr;
    // Events keep running until a visible QMessageBox appears among the top-level widgets; that
    // box is the crash notice.
    ASSERT_TRUE(qwtest::processUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) notice = box;
        return notice != nullptr;
    }));
    expectGerman(textsOf(notice), "crash notice");
    // The notice is closed before the main window is checked a second time.
    notice->close();
    // The log now holds the start-up lines and the crash line.
    expectGerman(textsOf(window.get()), "main window log");
    // The folder is removed so the dump cannot reach other tests.
    QDir(crashes).removeRecursively();
}

}  // namespace
