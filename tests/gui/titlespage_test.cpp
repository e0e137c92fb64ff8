/*
 * Builds a TitlesPage from a stored config and a credential store on disk, then drives its child
 * widgets by object name and checks what the page loads, writes back, shows, hides and greys out.
 * Every test, and every row of the table-driven tests, builds its own TitlesFixture, so edits and
 * stored keys never carry over from one case to the next. Write-back is checked by applying only
 * the expected change to the loaded AppConfig and comparing whole records, so any other key that
 * moved also fails. titlePatternExample and titleSetupHelp are tested directly and then compared
 * with the labels that display them.
 */
#include "config/credentialtargets.h"
#include "config/filecredentialstore.h"
#include "gui/settings/titlespage.h"
#include "tests/gui/pagefixture.h"
#include "tests/gui/settingsfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <functional>

namespace {

using kestrelux::AppConfig;
using kestrelux::FileCredentialStore;
using kestrelux::gui::TitlesPage;
using kestrelux::gui::titlePatternExample;
using kestrelux::gui::titleSetupHelp;
using qwtest::child;

// The page's player list: the combo must show exactly these names in this order, and a stored
// player that matches none of them, even if it differs only by case, comes back as the first
// entry.
const QStringList kPlayers = {"Spotify", "foobar2000", "Winamp"};

// Stored config with a value for every metadata and tunein key, so each control has something to
// load and write back. Port 9100 and settle 3250 lie inside the spin box ranges that the cases
// below probe, so they survive unclamped. No partner key appears here, because that key lives only
// in the credential store.
const char* const kStoredTitles = R"({"version": 1,
    "metadata": {"source": "tcp", "filePath": "/srv/np.txt", "filePattern": "%title% by %artist%",
                 "player": "Winamp", "tcpPort": 9100, "tcpAnyInterface": true, "coverFolder": "/srv/covers",
                 "settleMs": 3250},
    "tunein": {"enabled": true, "stationId": "s99", "partnerId": "p42"}})";

// A page on its own credential file store.
struct TitlesFixture {
    // Members are built in declaration order: the folder comes before the store that takes its
    // path, and the file and store come before the page, whose constructor reads both. Defaulting
    // json to kStoredTitles gives most tests the full config.
    explicit TitlesFixture(const std::string& json = kStoredTitles)
        : file(json), store(keys.path()), page(file.loaded(), kPlayers, store)
    {
    }
    qwtest::TempDir keys;
    qwtest::PageFile file;
    FileCredentialStore store;
    // Declared last, so it is destroyed first, while the store and the file it was built from
    // still exist.
    TitlesPage page;
};

TEST(TitlesPage, LoadsEveryControlFromTheFile)
{
    TitlesFixture f;
    EXPECT_EQ(child<QComboBox>(&f.page, "titleSource")->currentData().toString(), "tcp");
    EXPECT_EQ(child<QLineEdit>(&f.page, "titleFilePath")->text(), "/srv/np.txt");
    EXPECT_EQ(child<QSpinBox>(&f.page, "titleTcpPort")->value(), 9100);
    EXPECT_TRUE(child<QCheckBox>(&f.page, "titleTcpAnyInterface")->isChecked());
    EXPECT_EQ(child<QComboBox>(&f.page, "titlePlayer")->currentText(), "Winamp");
    EXPECT_EQ(child<QLineEdit>(&f.page, "titlePattern")->text(), "%title% by %artist%");
    EXPECT_EQ(child<QLineEdit>(&f.page, "titleCoverFolder")->text(), "/srv/covers");
    EXPECT_EQ(child<QSpinBox>(&f.page, "titleSettleMs")->value(), 3250);
    EXPECT_TRUE(child<QGroupBox>(&f.page, "tuneInEnabled")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&f.page, "tuneInStationId")->text(), "s99");
    EXPECT_EQ(child<QLineEdit>(&f.page, "tuneInPartnerId")->text(), "p42");
    // The partner key is never loaded into its field, and with nothing stored the field is simply
    // empty.
    EXPECT_EQ(child<QLineEdit>(&f.page, "tuneInPartnerKey")->text(), "");
    // The stored file has no key for the setup program, and the combo starts on its 'any' entry.
    EXPECT_EQ(child<QComboBox>(&f.page, "titleSetup")->currentData().toString(), "any");
    // Unchanged, the page writes back what it loaded.
    EXPECT_EQ(f.file.writtenBack(f.page), f.file.loaded());
}

TEST(TitlesPage, EveryControlWritesBackItsOwnKey)
{
    // Each row names a case and gives the config to load, an edit made through the widgets, and
    // the change that edit must cause in the loaded AppConfig. An empty expect means the file must
    // come back unchanged.
    struct Case {
        const char* what;
        const char* json;
        std::function<void(TitlesPage&)> edit;
        std::function<void(AppConfig&)> expect;
    };
    // Worked examples: index 1 of the source combo is 'file', and an unknown source such as
    // 'Serial' becomes 'manual'. Port 80 rises to the spin box minimum of 1024, and settle 250000
    // falls to 99999. A blank pattern writes the default '%artist% - %title%'. Text fields are
    // trimmed at both ends but keep inner spaces, as in 'p 7'. A typed partner key leaves the file
    // untouched.
    const Case cases[] = {
        {"source", kStoredTitles,
         [](TitlesPage& p) { child<QComboBox>(&p, "titleSource")->setCurrentIndex(1); },
         [](AppConfig& c) { c.metadata.source = "file"; }},
        {"unknown source", R"({"version": 1, "metadata": {"source": "Serial"}})", [](TitlesPage&) {},
         [](AppConfig& c) { c.metadata.source = "manual"; }},
        {"file, trimmed", kStoredTitles,
         [](TitlesPage& p) { child<QLineEdit>(&p, "titleFilePath")->setText("  /home/r/now playing.txt \t"); },
         [](AppConfig& c) { c.metadata.filePath = "/home/r/now playing.txt"; }},
        {"port", kStoredTitles, [](TitlesPage& p) { child<QSpinBox>(&p, "titleTcpPort")->setValue(65535); },
         [](AppConfig& c) { c.metadata.tcpPort = 65535; }},
        {"port below 1024", kStoredTitles, [](TitlesPage& p) { child<QSpinBox>(&p, "titleTcpPort")->setValue(80); },
         [](AppConfig& c) { c.metadata.tcpPort = 1024; }},
        {"any interface", kStoredTitles,
         [](TitlesPage& p) { child<QCheckBox>(&p, "titleTcpAnyInterface")->setChecked(false); },
         [](AppConfig& c) { c.metadata.tcpAnyInterface = false; }},
        {"player", kStoredTitles,
         [](TitlesPage& p) { child<QComboBox>(&p, "titlePlayer")->setCurrentText("foobar2000"); },
         [](AppConfig& c) { c.metadata.player = "foobar2000"; }},
        {"unknown player", R"({"version": 1, "metadata": {"player": "winamp"}})", [](TitlesPage&) {},
         [](AppConfig& c) { c.metadata.player = "Spotify"; }},
        {"pattern, trimmed", kStoredTitles,
         [](TitlesPage& p) { child<QLineEdit>(&p, "titlePattern")->setText(" %artist%: %title% "); },
         [](AppConfig& c) { c.metadata.filePattern = "%artist%: %title%"; }},
        {"pattern cleared", kStoredTitles, [](TitlesPage& p) { child<QLineEdit>(&p, "titlePattern")->setText("  "); },
         [](AppConfig& c) { c.metadata.filePattern = "%artist% - %title%"; }},
        {"cover folder", kStoredTitles,
         [](TitlesPage& p) { child<QLineEdit>(&p, "titleCoverFolder")->setText(" /pics "); },
         [](AppConfig& c) { c.metadata.coverFolder = "/pics"; }},
        {"settle", kStoredTitles, [](TitlesPage& p) { child<QSpinBox>(&p, "titleSettleMs")->setValue(0); },
         [](AppConfig& c) { c.metadata.settleMs = 0; }},
        {"settle above its range", kStoredTitles,
         [](TitlesPage& p) { child<QSpinBox>(&p, "titleSettleMs")->setValue(250000); },
         [](AppConfig& c) { c.metadata.settleMs = 99999; }},
        {"tunein off", kStoredTitles, [](TitlesPage& p) { child<QGroupBox>(&p, "tuneInEnabled")->setChecked(false); },
         [](AppConfig& c) { c.tunein.enabled = false; }},
        {"station id", kStoredTitles,
         [](TitlesPage& p) { child<QLineEdit>(&p, "tuneInStationId")->setText(" s1 "); },
         [](AppConfig& c) { c.tunein.stationId = "s1"; }},
        {"partner id", kStoredTitles,
         [](TitlesPage& p) { child<QLineEdit>(&p, "tuneInPartnerId")->setText("p 7 "); },
         [](AppConfig& c) { c.tunein.partnerId = "p 7"; }},
        {"partner key stays out of the file", kStoredTitles,
         [](TitlesPage& p) { QTest::keyClicks(child<QLineEdit>(&p, "tuneInPartnerKey"), "secret"); },
         [](AppConfig&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture per row, built from that row's json, so no earlier edit remains in the
        // page or the file.
        TitlesFixture f(c.json);
        c.edit(f.page);
        // The expected record starts from exactly what the page loaded, so every untouched key
        // must come back as it was.
        AppConfig expected = f.file.loaded();
        c.expect(expected);
        EXPECT_EQ(f.file.writtenBack(f.page), expected);
    }
}

TEST(TitlesPage, ExampleLineFollowsThePattern)
{
    struct Case {
        QString pattern;
        QString example;
    };
    // %1 is the sample text the pattern would match, and %2 and %3 are the artist and title it
    // would yield. The line is rich text, so the sample text is HTML-escaped.
    const QString sample = "Fits text like: <tt>%1</tt><br>Quillonwave then sends: artist <b>%2</b>, title <b>%3</b>";
    // An empty pattern behaves as the default '%artist% - %title%', and a literal backslash-n in
    // the pattern shows as a line break. A pattern with neither lowercase %artist% nor %title%
    // gets the hint instead. %title% alone yields an empty artist.
    const Case cases[] = {
        {"", sample.arg("The Sample Band - A Made-Up Song", "The Sample Band", "A Made-Up Song")},
        {"%artist% - %title%", sample.arg("The Sample Band - A Made-Up Song", "The Sample Band", "A Made-Up Song")},
        {"%title% by %artist% [%album%]",
         sample.arg("A Made-Up Song by The Sample Band [Demo Album]", "The Sample Band", "A Made-Up Song")},
        {"%artist%\\n%title%", sample.arg("The Sample Band<br>A Made-Up Song", "The Sample Band", "A Made-Up Song")},
        // A field before %any% takes as little as it can: the example shows what really would be sent.
        {"<%artist%> & %title% %any%",
         sample.arg("&lt;The Sample Band&gt; &amp; A Made-Up Song ...", "The Sample Band", "A")},
        {"%album%", "Put %artist% and %title% in it where your program writes the artist and the title."},
        {"%ARTIST% - %TITLE%", "Put %artist% and %title% in it where your program writes the artist and the title."},
        {"%title%", "Fits text like: <tt>A Made-Up Song</tt><br>Quillonwave then sends: artist <b></b>, title "
                    "<b>A Made-Up Song</b>"},
    };
    // Compared as std::string so that a mismatch prints readable text.
    for (const Case& c : cases) EXPECT_EQ(titlePatternExample(c.pattern).toStdString(), c.example.toStdString());

    // The label follows every edit, trimmed, and shows the default while the field is empty.
    TitlesFixture f;
    auto* label = child<QLabel>(&f.page, "titlePatternExample");
    // The fixture's stored pattern is shown on construction, and as rich text, so the <tt> and <b>
    // tags render.
    EXPECT_EQ(label->text(), titlePatternExample("%title% by %artist%"));
    EXPECT_EQ(label->textFormat(), Qt::RichText);
    auto* field = child<QLineEdit>(&f.page, "titlePattern");
    field->clear();
    // Typed with spaces around it; the label shows the example for the trimmed pattern.
    QTest::keyClicks(field, " %album% ");
    EXPECT_EQ(label->text(), titlePatternExample("%album%"));
    field->clear();
    EXPECT_EQ(label->text(), titlePatternExample("%artist% - %title%"));
}

TEST(TitlesPage, SourceShowsAndHidesItsRows)
{
    struct Case {
        const char* source;
        // One row per source value. The columns say which rows must be visible, with pattern
        // covering the pattern field, its example and the cover folder.
        bool file, tcp, player, pattern, settle, setup, help;
    };
    const Case cases[] = {
        {"manual", false, false, false, false, false, false, false},
        {"file", true, false, false, true, true, true, true},
        {"player", false, false, true, false, true, false, true},
        {"tcp", false, true, false, true, true, true, true},
    };
    TitlesFixture f;
    auto* source = child<QComboBox>(&f.page, "titleSource");
    auto* form = f.page.findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    // Reports whether a widget is visible within the page; isVisibleTo means the test needs no
    // shown window. It also checks that the widget's form label, if it has one, is visible exactly
    // when the widget is.
    auto visible = [&](const char* name) {
        auto* widget = child<QWidget>(&f.page, name);
        // the row's label goes with it
        auto* label = qobject_cast<QLabel*>(form->labelForField(widget));
        if (label) {
            EXPECT_EQ(label->isVisibleTo(&f.page), widget->isVisibleTo(&f.page)) << name;
        }
        return widget->isVisibleTo(&f.page);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Selects the source by its stored value rather than by index, so reordering the combo
        // does not break the table.
        source->setCurrentIndex(source->findData(QString::fromLatin1(c.source)));
        EXPECT_EQ(visible("titleFilePath"), c.file);
        EXPECT_EQ(visible("titleFileBrowse"), c.file);
        EXPECT_EQ(visible("titleTcpPort"), c.tcp);
        EXPECT_EQ(visible("titleTcpAnyInterface"), c.tcp);
        EXPECT_EQ(visible("titlePlayer"), c.player);
        EXPECT_EQ(visible("titlePattern"), c.pattern);
        EXPECT_EQ(visible("titlePatternExample"), c.pattern);
        EXPECT_EQ(visible("titleCoverFolder"), c.pattern);
        EXPECT_EQ(visible("titleSettleMs"), c.settle);
        EXPECT_EQ(visible("titleSetup"), c.setup);
        EXPECT_EQ(visible("titleSetupHelp"), c.help);
        EXPECT_TRUE(visible("tuneInEnabled"));
        // The help text always matches titleSetupHelp for the source with the 'any' program, even
        // while hidden. For 'manual' that text is empty, as the next test checks.
        EXPECT_EQ(child<QLabel>(&f.page, "titleSetupHelp")->text(),
                  titleSetupHelp(QString::fromLatin1(c.source), QStringLiteral("any")));
    }
}

TEST(TitlesPage, SetUpHelpFollowsSourceAndProgram)
{
    TitlesFixture f;
    auto* source = child<QComboBox>(&f.page, "titleSource");
    auto* setup = child<QComboBox>(&f.page, "titleSetup");
    auto* help = child<QLabel>(&f.page, "titleSetupHelp");
    // Three entries: index 0 plus two named programs. The tests below select programs by their
    // lowercase data values.
    EXPECT_EQ(setup->count(), 3);
    EXPECT_EQ(setup->itemText(1), "RadioDJ");
    EXPECT_EQ(setup->itemText(2), "mAirList");

    source->setCurrentIndex(source->findData(QStringLiteral("file")));
    setup->setCurrentIndex(setup->findData(QStringLiteral("radiodj")));
    EXPECT_TRUE(help->text().startsWith("<b>RadioDJ, with a text file</b>"));
    // Switching only the source rewrites the help for the program already chosen.
    source->setCurrentIndex(source->findData(QStringLiteral("tcp")));
    EXPECT_TRUE(help->text().startsWith("<b>RadioDJ, over the network</b>"));
    setup->setCurrentIndex(setup->findData(QStringLiteral("mairlist")));
    EXPECT_TRUE(help->text().contains("TCP/IP (network) logging"));

    // The player's help ignores the program, and the program row stays hidden.
    source->setCurrentIndex(source->findData(QStringLiteral("player")));
    // The player source's help is captured once and must not change when the program changes.
    const QString playerHelp = help->text();
    EXPECT_TRUE(playerHelp.startsWith("Quillonwave reads the song from the window title"));
    setup->setCurrentIndex(setup->findData(QStringLiteral("radiodj")));
    EXPECT_EQ(help->text(), playerHelp);
    EXPECT_FALSE(setup->isVisibleTo(&f.page));

    // There is no help for 'manual' or for an unknown source, and an unknown program falls back to
    // the 'any' text for its source.
    EXPECT_EQ(titleSetupHelp("manual", "radiodj"), "");
    EXPECT_EQ(titleSetupHelp("serial", "any"), "");
    EXPECT_EQ(titleSetupHelp("file", "zararadio"), titleSetupHelp("file", "any"));
    EXPECT_EQ(help->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(help->margin(), 8);
}

TEST(TitlesPage, PartnerKeyOnlyWhenTypedAndPlaceholderTellsWhetherOneIsSaved)
{
    {
        TitlesFixture f;
        auto* key = child<QLineEdit>(&f.page, "tuneInPartnerKey");
        EXPECT_EQ(key->echoMode(), QLineEdit::Password);
        EXPECT_EQ(key->placeholderText(), "from your TuneIn broadcaster account");
        // Text set from code does not count as an edit; only typed keystrokes do.
        key->setText("set by the program");
        EXPECT_EQ(f.page.editedTuneInPartnerKey(), "");
        key->clear();
        QTest::keyClicks(key, " my key ");
        EXPECT_EQ(f.page.editedTuneInPartnerKey(), " my key ");  // exactly as typed
        // Eight backspaces erase all eight characters of ' my key ', and an emptied field counts
        // as no edit.
        for (int i = 0; i < 8; ++i) QTest::keyClick(key, Qt::Key_Backspace);
        EXPECT_EQ(f.page.editedTuneInPartnerKey(), "");
    }
    {
        // A separate store with a partner key already saved under kTuneInTarget before the page is
        // built.
        qwtest::TempDir keys;
        FileCredentialStore store(keys.path());
        std::string error;
        ASSERT_TRUE(store.write(kestrelux::kTuneInTarget, "stored", error)) << error;
        qwtest::PageFile file(kStoredTitles);
        TitlesPage page(file.loaded(), kPlayers, store);
        auto* key = child<QLineEdit>(&page, "tuneInPartnerKey");
        EXPECT_EQ(key->text(), "");  // never filled
        EXPECT_EQ(key->placeholderText(), "saved — leave empty to keep it");
        EXPECT_EQ(page.editedTuneInPartnerKey(), "");
    }
}

TEST(TitlesPage, TuneInFieldsAreGreyedOutWhileItIsOff)
{
    TitlesFixture f;
    auto* group = child<QGroupBox>(&f.page, "tuneInEnabled");
    group->setChecked(false);
    // A checkable QGroupBox disables its children while it is unchecked.
    EXPECT_FALSE(child<QLineEdit>(&f.page, "tuneInStationId")->isEnabled());
    group->setChecked(true);
    EXPECT_TRUE(child<QLineEdit>(&f.page, "tuneInStationId")->isEnabled());
}

TEST(TitlesPage, PlayerListIsThePlayerTableInOrder)
{
    // The first three entries of playerNames() must match kPlayers, while the page lists only the
    // names it was handed.
    const QStringList names = kestrelux::gui::playerNames();
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.mid(0, 3), (QStringList{"Spotify", "foobar2000", "Winamp"}));
    TitlesFixture f;
    auto* player = child<QComboBox>(&f.page, "titlePlayer");
    QStringList shown;
    for (int i = 0; i < player->count(); ++i) shown.append(player->itemText(i));
    EXPECT_EQ(shown, kPlayers);
}

}  // namespace
