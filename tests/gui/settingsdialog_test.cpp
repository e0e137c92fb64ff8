/*
 * Tests a settings dialog built from an AppConfig and a list of device choices. The tests find its
 * child widgets by object name, edit them, and read the result back through editedConfig(). The
 * helpers build a station whose two servers share its name but keep their own slogan, homepage and
 * genre, so copied station details are easy to tell apart. On accept(), the questions are answered
 * either by a QuestionAnswerer or by a timer that clicks buttons on the active modal QMessageBox.
 * Either way, each answer arrives while accept() is still running.
 */
#include "config/configstore.h"
#include "engine/pulse/pulsedevicelist.h"
#include "gui/common/historydialog.h"
#include "gui/settings/processingeditor.h"
#include "gui/settings/settingsdialog.h"
#include "gui/settings/videoeditor.h"
#include "tests/gui/settingsfixture.h"
#include "tests/support/pulsedaemon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <chrono>

namespace {

using kestrelux::AppConfig;
using kestrelux::ServerProfile;
using kestrelux::StationDetails;
using kestrelux::gui::DeviceChoice;
using kestrelux::gui::SettingsDialog;
using kestrelux::gui::stationChangeAffectsServers;

// Object names of the stacked pages in navigation order, so page i must carry kPageNames[i] and
// navigation row i must show that page.
const QStringList kPageNames = {"station", "sound",     "servers",  "titles",
                                "video",   "recording", "schedule", "program"};

// The slogan, homepage and genre carry the id (for "a", the slogan is "own slogan a"), so they
// never equal a station detail and a test can see whether one was overwritten.
ServerProfile server(const std::string& id, const std::string& stationName)
{
    ServerProfile s;
    s.id = id;
    s.name = "Server " + id;
    s.stationName = stationName;
    s.description = "own slogan " + id;
    s.homepage = "https://" + id + ".example";
    s.genre = "own genre " + id;
    return s;
}

// Both servers already carry the station name "Radio One" but keep their own slogan, homepage and
// genre, so only a change to the name can start out matching the servers.
AppConfig stationConfig()
{
    // A default-built AppConfig, so every field not set below keeps its default and tests
    // comparing whole configs only see their own edits.
    AppConfig config;
    config.station = {"Radio One", "Slogan one", "https://one.example", "House", "/logos/one.png"};
    config.servers = {server("a", "Radio One"), server("b", "Radio One")};
    return config;
}

QListWidget* navigation(const SettingsDialog& dialog)
{
    return qwtest::child<QListWidget>(&dialog, "settingsNavigation");
}

// Reads the visible page's object name, which is one of the kPageNames strings.
QString currentPage(const SettingsDialog& dialog)
{
    return dialog.findChild<QStackedWidget*>()->currentWidget()->objectName();
}

// QLineEdit::setText emits textChanged, so the dialog reacts as it would to typing; the video
// placeholder test depends on that.
void setText(const SettingsDialog& dialog, const char* field, const QString& text)
{
    qwtest::child<QLineEdit>(&dialog, field)->setText(text);
}

// Checks the title, minimum size, navigation labels and look, and each page's name and scrolling.
// It also checks that choosing row i shows stack index i and that a new dialog opens on Servers.
TEST(SettingsDialog, ListsThePagesInOrderAndOpensOnServers)
{
    // The pages are compared by position, so a page added or moved breaks both this check and
    // kPageNames together.
    const AppConfig defaults;  // not AppConfig{}: see settingsdialogsize.cpp
    SettingsDialog dialog(defaults, {});
    EXPECT_EQ(dialog.windowTitle(), "Settings");
    EXPECT_EQ(dialog.minimumSize(), QSize(640, 400));
    QListWidget* list = navigation(dialog);
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows.append(list->item(i)->text());
    EXPECT_EQ(rows, (QStringList{"Station", "Sound", "Servers", "Titles", "Video", "Recording", "Schedule",
                                 "Program"}));
    EXPECT_EQ(list->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    auto* stack = dialog.findChild<QStackedWidget*>();
    ASSERT_EQ(stack->count(), kPageNames.size());
    for (int i = 0; i < stack->count(); ++i) {
        QWidget* page = stack->widget(i);
        EXPECT_EQ(page->objectName(), kPageNames[i]);
        auto* area = qobject_cast<QScrollArea*>(page);
        // Every page scrolls but the Schedule page, which has a table of its own.
        EXPECT_EQ(area != nullptr, page->objectName() != "schedule") << i;
        // Scrolling pages must resize their content to the viewport and never scroll sideways; the
        // width test at the end relies on this.
        if (area) {
            EXPECT_TRUE(area->widgetResizable());
            EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
            EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }
        // Navigation row and stack index move together, with no offset between them.
        list->setCurrentRow(i);
        EXPECT_EQ(stack->currentIndex(), i);
    }

    // A second dialog is built because the loop above moved the first one's row; only a fresh
    // dialog shows the starting page, row 2 (Servers).
    SettingsDialog fresh(defaults, {});
    EXPECT_EQ(navigation(fresh)->currentRow(), 2);
    EXPECT_EQ(currentPage(fresh), "servers");
    auto* buttons = qwtest::child<QDialogButtonBox>(&fresh, "settingsButtons");
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), "OK");
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Cancel");
}

// showPage matches names exactly and case-sensitively. "Station", "Processing" and the empty name
// leave the starting Servers page, while the lower-case alias "processing" opens Sound.
TEST(SettingsDialog, ShowPageTakesExactNamesAndProcessingForSound)
{
    struct Case {
        const char* name;
        const char* shown;
    };
    for (const Case c : {Case{"processing", "sound"}, Case{"Station", "servers"}, Case{"video", "video"},
                         Case{"", "servers"}, Case{"program", "program"}, Case{"schedule", "schedule"},
                         Case{"Processing", "servers"}}) {
        const AppConfig defaults;  // not AppConfig{}: see settingsdialogsize.cpp
        // Each case gets a new dialog, so every showPage call starts from the Servers page.
        SettingsDialog dialog(defaults, {});
        dialog.showPage(c.name);
        EXPECT_EQ(currentPage(dialog), c.shown) << c.name;
    }
}

// Traces stationChangeAffectsServers(servers, before, after): it is false with no servers, only
// details that differ between before and after are compared, and the logo never counts. A new name
// counts only when some server's stationName differs from it, and comparison is case-sensitive
// ("House" against "house").
TEST(StationChangeAffectsServers, ComparesOnlyChangedDetailsWithTheServersOwnValues)
{
    const StationDetails before{"One", "Slogan", "https://one", "House", "/one.png"};
    // Copies before and applies one edit, so each case differs from before only in the fields its
    // lambda sets.
    auto changed = [&](auto edit) {
        StationDetails after = before;
        edit(after);
        return after;
    };
    // same matches before in every detail a server carries; carriesNew already has the new name
    // "Two"; third has a name that is neither.
    ServerProfile same = server("a", "One");
    same.description = "Slogan";
    same.homepage = "https://one";
    same.genre = "House";
    ServerProfile carriesNew = same;
    carriesNew.stationName = "Two";
    ServerProfile third = same;
    third.stationName = "Three";

    struct Case {
        const char* what;
        std::vector<ServerProfile> servers;
        StationDetails after;
        bool affects;
    };
    const Case cases[] = {
        {"no servers", {}, changed([](StationDetails& s) { s.name = "Two"; }), false},
        {"nothing changed", {third}, before, false},
        {"the logo takes no part", {same}, changed([](StationDetails& s) { s.logo = "/two.png"; }), false},
        {"every server has the new name",
         {carriesNew, carriesNew},
         changed([](StationDetails& s) { s.name = "Two"; }),
         false},
        {"one server has a third name",
         {carriesNew, third},
         changed([](StationDetails& s) { s.name = "Two"; }),
         true},
        {"slogan", {same}, changed([](StationDetails& s) { s.slogan = "New"; }), true},
        {"website", {same}, changed([](StationDetails& s) { s.website = "https://two"; }), true},
        {"tags", {same}, changed([](StationDetails& s) { s.tags = "Techno"; }), true},
        // An unchanged detail never asks, even where a server has its own value.
        {"own genre, changed name already there",
         {carriesNew},
         changed([](StationDetails& s) { s.name = "Two"; }),
         false},
        {"letter case counts", {same}, changed([](StationDetails& s) { s.tags = "house"; }), true},
    };
    // The case's what text is streamed into a failure so the failing case can be named.
    for (const Case& c : cases)
        EXPECT_EQ(stationChangeAffectsServers(c.servers, before, c.after), c.affects) << c.what;
}

// accept() asks "Station details changed" only when servers would change. Yes copies just the
// changed, trimmed details onto every server; No leaves the servers as they were while the station
// still takes the new values.
TEST(SettingsDialog, OkAsksTheStationQuestionOnlyWhenServersWouldChange)
{
    struct Case {
        const char* what;
        std::function<void(SettingsDialog&)> edit;
        bool asked;
        bool yes;
        std::function<void(const AppConfig&)> check;
    };
    // The second case sets the name to what it already was, so nothing differs and no question
    // comes.
    const Case cases[] = {
        {"the logo alone", [](SettingsDialog& d) { setText(d, "stationLogo", "/logos/two.png"); }, false,
         true,
         [](const AppConfig& c) {
             EXPECT_EQ(c.station.logo, "/logos/two.png");
             EXPECT_EQ(c.servers, stationConfig().servers);
         }},
        {"a new name every server already has",
         [](SettingsDialog& d) { setText(d, "stationName", "Radio One"); }, false, true,
         [](const AppConfig& c) { EXPECT_EQ(c.servers, stationConfig().servers); }},
        {"a new name, Yes", [](SettingsDialog& d) { setText(d, "stationName", "Radio Two"); }, true, true,
         [](const AppConfig& c) {
             EXPECT_EQ(c.station.name, "Radio Two");
             for (const ServerProfile& s : c.servers) {
                 EXPECT_EQ(s.stationName, "Radio Two");
                 EXPECT_EQ(s.description, "own slogan " + s.id);
             }
         }},
        {"the slogan only, Yes", [](SettingsDialog& d) { setText(d, "stationSlogan", "  New slogan "); },
         true, true,
         [](const AppConfig& c) {
             // The slogan was typed with spaces around it; the station and every server get the
             // trimmed "New slogan", while name, homepage and genre stay each server's own.
             EXPECT_EQ(c.station.slogan, "New slogan");
             for (const ServerProfile& s : c.servers) {
                 EXPECT_EQ(s.description, "New slogan");
                 EXPECT_EQ(s.stationName, "Radio One");
                 EXPECT_EQ(s.homepage, "https://" + s.id + ".example");
                 EXPECT_EQ(s.genre, "own genre " + s.id);
             }
         }},
        {"website and tags, No",
         [](SettingsDialog& d) {
             setText(d, "stationWebsite", "https://two.example");
             setText(d, "stationTags", "Techno");
         },
         true, false,
         [](const AppConfig& c) {
             EXPECT_EQ(c.station.website, "https://two.example");
             EXPECT_EQ(c.station.tags, "Techno");
             EXPECT_EQ(c.servers, stationConfig().servers);
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh stationConfig, so one case's edits and answers never reach
        // the next.
        SettingsDialog dialog(stationConfig(), {});
        c.edit(dialog);
        qwtest::QuestionAnswerer answerer(c.yes);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.what;
        // ASSERT, so titles[0] and texts[0] are read only when exactly one question was asked.
        ASSERT_EQ(answerer.texts.size(), c.asked ? 1 : 0) << c.what;
        if (c.asked) {
            EXPECT_EQ(answerer.titles[0], "Station details changed");
            EXPECT_EQ(
                answerer.texts[0],
                "You changed the station details under Station. Use the new details for all servers too?");
        }
        // editedConfig() is read after accept(), so it shows what the answer did to the servers.
        c.check(dialog.editedConfig());
    }
}

// The statistics question covers RTMP servers with a statsService but an empty statsName, joined
// by ", " in list order into one question. For servers t, ice, y and n, ice is Icecast and n has
// the name "x", so the text names "Server t, Server y".
TEST(SettingsDialog, OkAsksAboutViewerStatisticsWithoutAName)
{
    auto rtmp = [](const std::string& id, const std::string& service, const std::string& name) {
        ServerProfile s = server(id, "Radio One");
        s.type = kestrelux::ServerType::Rtmp;
        s.statsService = service;
        s.statsName = name;
        return s;
    };
    struct Case {
        std::vector<ServerProfile> servers;
        const char* names;  // null: no question
    };
    // Built through rtmp() and then retyped, so it has a service and no name, and only its type
    // keeps it out of the question.
    ServerProfile icecast = rtmp("ice", "twitch", "");
    icecast.type = kestrelux::ServerType::Icecast2;
    const Case cases[] = {
        {{rtmp("m", "mixcloud", "")}, "Server m"},
        {{rtmp("m", "mixcloud", "dj")}, nullptr},
        {{rtmp("m", "", "")}, nullptr},
        {{icecast}, nullptr},
        {{rtmp("t", "twitch", ""), icecast, rtmp("y", "youtube", ""), rtmp("n", "youtube", "x")},
         "Server t, Server y"},
    };
    for (const Case& c : cases) {
        AppConfig config = stationConfig();
        config.servers = c.servers;
        SettingsDialog dialog(config, {});
        // Set to Rejected first, so the Accepted result checked below can only come from accept().
        dialog.setResult(QDialog::Rejected);
        qwtest::QuestionAnswerer answerer(true);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        if (!c.names) {
            // On failure, prints any questions that were asked anyway.
            EXPECT_TRUE(answerer.texts.isEmpty()) << answerer.texts.join("|").toStdString();
            continue;
        }
        ASSERT_EQ(answerer.texts.size(), 1);
        EXPECT_EQ(answerer.titles[0], "Listener statistics");
        EXPECT_EQ(answerer.texts[0],
                  QString("%1 has viewer statistics turned on, but no channel or name to look them "
                          "up with. Quillonwave will show no viewer counts for it. Save anyway?")
                      .arg(c.names));
    }
}

// Answering No to statistics keeps the dialog open and not accepted, but the station name copied
// to the servers by the earlier Yes stays. A second OK then asks only about statistics, because
// the servers already carry "Radio Two".
TEST(SettingsDialog, NoToTheStatisticsQuestionKeepsTheDialogOpenAndTheStationTakenOver)
{
    AppConfig config = stationConfig();
    // Only the second server is RTMP with a service and no name, so the statistics question names
    // just it.
    config.servers[1].type = kestrelux::ServerType::Rtmp;
    config.servers[1].statsService = "twitch";
    SettingsDialog dialog(config, {});
    // Shown so that isVisible() below means the dialog stayed open.
    dialog.show();
    setText(dialog, "stationName", "Radio Two");
    // The station question gets Yes, the statistics question No.
    struct Answers {
        QStringList titles;
    } seen;
    // Every 5 ms, looks for a visible modal QMessageBox. It clicks "Yes" for the station question
    // and "No" for any other, recording each title to give the order of the questions.
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        seen.titles.append(box->windowTitle());
        const QString answer = box->windowTitle() == "Station details changed" ? "Yes" : "No";
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer) button->click();
    });
    timer.start();
    dialog.accept();
    // The station question comes first and the statistics question second; the No leaves the
    // result unaccepted.
    EXPECT_EQ(seen.titles, (QStringList{"Station details changed", "Listener statistics"}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // A second OK: the station details were taken over, only the statistics question comes again.
    seen.titles.clear();
    // The timer still runs, so the statistics question is answered No again.
    dialog.accept();
    EXPECT_EQ(seen.titles, (QStringList{"Listener statistics"}));
    const AppConfig edited = dialog.editedConfig();
    // editedConfig() already carries the taken-over name although the dialog was never accepted.
    EXPECT_EQ(edited.station.name, "Radio Two");
    EXPECT_EQ(edited.servers[0].stationName, "Radio Two");
}

// Cancel, Escape and close() all reject without a question, even with a changed station name and a
// nameless statistics server that would both ask at OK.
TEST(SettingsDialog, CancelEscapeAndCloseAskNothing)
{
    const std::function<void(SettingsDialog&)> ways[] = {
        [](SettingsDialog& d) {
            qwtest::child<QDialogButtonBox>(&d, "settingsButtons")->button(QDialogButtonBox::Cancel)->click();
        },
        [](SettingsDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](SettingsDialog& d) { d.close(); },
    };
    for (const auto& leave : ways) {
        AppConfig config = stationConfig();
        config.servers[0].type = kestrelux::ServerType::Rtmp;
        config.servers[0].statsService = "twitch";
        SettingsDialog dialog(config, {});
        dialog.show();
        setText(dialog, "stationName", "Radio Two");
        qwtest::QuestionAnswerer answerer(true);
        QSignalSpy finished(&dialog, &QDialog::finished);
        leave(dialog);
        // The questions come before the dialog closes, as at OK: once it has finished and what it left
        // for the event loop has run, any would have been asked.
        ASSERT_TRUE(finished.count() == 1 || finished.wait());
        // Runs what the dialog queued on closing, so a question posted late would be visible now.
        QCoreApplication::processEvents();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(answerer.texts.isEmpty()) << answerer.texts.join('\n').toStdString();
        // Also catches a message box shown without going through the answerer.
        for (QWidget* widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                << widget->windowTitle().toStdString();
    }
}

// Checks every edited field in editedConfig(): station fields are trimmed, and the logo path's
// backslashes become forward slashes. The listener folder is trimmed but keeps its backslashes, a
// changed high-pass sets the preset to "custom", and choosing an own image sets the background to
// "image".
TEST(SettingsDialog, EditedConfigCarriesEveryEditedValueBack)
{
    AppConfig config = stationConfig();
    // Values no edit below touches; they must come back unchanged, checked whole at the end.
    config.version = 1;
    config.windowGeometry = "Z2VvbWV0cnk=";
    config.splitterState = "c3BsaXR0ZXI=";
    config.audio.loopback = false;
    config.audio.deviceId = "mic";
    config.activeServerId = "b";
    config.historyKeepDays = 30;
    config.listenerFile = {true, "/srv/www"};
    config.recording.directory = "/rec";
    config.metadata.filePath = "/np.txt";
    config.twitchClientId = "client";
    config.language = "de";
    const QList<DeviceChoice> devices = {{"mic", "Microphone"}, {"desk", "Desk (loopback)"}};

    SettingsDialog dialog(config, devices);
    // With no edit, the result equals the input, so reading the widgets back loses nothing.
    EXPECT_EQ(dialog.editedConfig(), config);  // nothing edited, nothing changed

    setText(dialog, "stationName", "  Radio Two  ");
    setText(dialog, "stationSlogan", "\tNew slogan");
    setText(dialog, "stationWebsite", " https://two.example ");
    setText(dialog, "stationTags", "Techno, House ");
    setText(dialog, "stationLogo", " C:\\logos\\two.png ");
    qwtest::child<QCheckBox>(&dialog, "historyEnabled")->setChecked(false);
    qwtest::child<QSpinBox>(&dialog, "historyKeepDays")->setValue(14);
    qwtest::child<QCheckBox>(&dialog, "listenerFileEnabled")->setChecked(false);
    setText(dialog, "listenerFileDirectory", " C:\\web\\stats ");
    auto* input = qwtest::child<QComboBox>(&dialog, "inputDevice");
    // Selects by item data, the device id, not by the shown text.
    input->setCurrentIndex(input->findData(QStringLiteral("desk")));
    qwtest::child<QCheckBox>(&dialog, "disconnectOnSilence")->setChecked(false);
    auto* processing = qwtest::child<kestrelux::gui::ProcessingEditor>(&dialog, "defaultProcessing");
    qwtest::child<QSpinBox>(processing, "highPassHz")->setValue(120);
    auto* video = qwtest::child<kestrelux::gui::VideoEditor>(&dialog, "defaultVideo");
    qwtest::child<QRadioButton>(video, "ownImage")->setChecked(true);
    qwtest::child<QLineEdit>(video, "imagePath")->setText(" /pictures/bg.png ");
    qwtest::child<QLineEdit>(video, "title")->setText("Night");
    qwtest::child<QCheckBox>(video, "equalizer")->setChecked(false);
    qwtest::child<QSpinBox>(video, "videoBitrate")->setValue(4000);

    // Starts from the input so that only the edits below differ.
    AppConfig expected = config;
    expected.station = {"Radio Two", "New slogan", "https://two.example", "Techno, House",
                        "C:/logos/two.png"};
    expected.historyEnabled = false;
    expected.historyKeepDays = 14;
    expected.listenerFile = {false, "C:\\web\\stats"};
    expected.audio.deviceId = "desk";
    expected.audio.disconnectOnSilence = false;
    expected.processing.highPassHz = 120;
    expected.processing.preset = "custom";
    expected.video.background = "image";
    expected.video.imagePath = "/pictures/bg.png";
    expected.video.title = "Night";
    expected.video.equalizer = false;
    expected.video.videoBitrateKbps = 4000;

    const AppConfig first = dialog.editedConfig();
    // Field-by-field checks come first so a failure names the part; the whole comparison then
    // catches any other field.
    EXPECT_EQ(first.station, expected.station);
    EXPECT_EQ(first.listenerFile, expected.listenerFile);
    EXPECT_EQ(first.audio, expected.audio);
    EXPECT_EQ(first.processing, expected.processing);
    EXPECT_EQ(first.video, expected.video);
    EXPECT_EQ(first, expected);
    // Reading twice gives the same config, so editedConfig() changes no state.
    EXPECT_EQ(dialog.editedConfig(), first);  // asking again changes nothing
    // Unticking the file greys the folder out but keeps it.
    EXPECT_FALSE(qwtest::child<QLineEdit>(&dialog, "listenerFileDirectory")->isEnabled());
}

// Keep days are held to 1 through 3650 when shown and when saved. Stored 0 and -5 show and save as
// 1, and 5000 as 3650, even with no edit.
TEST(SettingsDialog, KeepDaysAreShownAndSavedWithinOneToTenYears)
{
    struct Case {
        int stored;
        int saved;
    };
    for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{3650, 3650}, Case{5000, 3650}}) {
        AppConfig config;
        config.historyKeepDays = c.stored;
        SettingsDialog dialog(config, {});
        EXPECT_EQ(qwtest::child<QSpinBox>(&dialog, "historyKeepDays")->value(), c.saved);
        // Saved as shown, so a number out of range is saved within it.
        EXPECT_EQ(dialog.editedConfig().historyKeepDays, c.saved) << c.stored;
        qwtest::child<QSpinBox>(&dialog, "historyKeepDays")->setValue(100);
        // After an edit inside the range, the new value is saved whatever was stored.
        EXPECT_EQ(dialog.editedConfig().historyKeepDays, 100) << c.stored;
    }
}

// The device box always starts with "Default device (loopback)", followed by the given devices in
// order. A stored id not among them, including "MIC" against "mic", is shown and saved as the
// default, the empty id.
TEST(SettingsDialog, TheSoundPageListsTheDefaultDeviceThenTheGivenOnes)
{
    struct Case {
        QList<DeviceChoice> devices;
        std::string stored;
        QStringList shown;
        std::string saved;
    };
    const QList<DeviceChoice> two = {{"mic", "Microphone"}, {"out", "Speakers (loopback)"}};
    const Case cases[] = {
        {{}, "", {"Default device (loopback)"}, ""},
        {{}, "gone", {"Default device (loopback)"}, ""},
        {two, "out", {"Default device (loopback)", "Microphone", "Speakers (loopback)"}, "out"},
        {two, "unplugged", {"Default device (loopback)", "Microphone", "Speakers (loopback)"}, ""},
        {two, "MIC", {"Default device (loopback)", "Microphone", "Speakers (loopback)"}, ""},
    };
    for (const Case& c : cases) {
        AppConfig config;
        config.audio.deviceId = c.stored;
        SettingsDialog dialog(config, c.devices);
        auto* input = qwtest::child<QComboBox>(&dialog, "inputDevice");
        QStringList shown;
        for (int i = 0; i < input->count(); ++i)
            shown.append(input->itemText(i));
        EXPECT_EQ(shown, c.shown);
        // An unplugged device is saved as the default device it shows.
        EXPECT_EQ(dialog.editedConfig().audio.deviceId, c.saved) << c.stored;
        // Only with devices given; index 1 is then the first given device, "mic".
        if (input->count() > 1) {
            input->setCurrentIndex(1);
            EXPECT_EQ(dialog.editedConfig().audio.deviceId, "mic") << c.stored;
        }
    }
    const AppConfig defaults;  // not AppConfig{}: see settingsdialogsize.cpp
    SettingsDialog dialog(defaults, {});
    // The silence option's label states its 30 seconds.
    EXPECT_EQ(qwtest::child<QCheckBox>(&dialog, "disconnectOnSilence")->text(),
              "Disconnect after 30 seconds of silence");
}

// Runs against a real pulseaudio daemon started with a null sink "studio" described as Studio and
// a sine source "tone".
TEST(SettingsDialog, TheSoundPageOffersTheSoundServersDevices)
{
    QW_REQUIRE_PROGRAM("pulseaudio");
    qwtest::PulseDaemon daemon;
    ASSERT_TRUE(daemon.start({
        "load-module module-null-sink sink_name=studio sink_properties=device.description=Studio",
        "load-module module-sine-source source_name=tone frequency=440",
    })) << daemon.log();
    // Lists the devices of that daemon, passing its server and a 5000 ms duration.
    const auto devices =
        kestrelux::pulse::listAudioDevices({daemon.server(), std::chrono::milliseconds(5000)});
    AppConfig config;
    config.audio.deviceId = "studio";
    SettingsDialog dialog(config, kestrelux::gui::deviceChoices(devices));
    auto* input = qwtest::child<QComboBox>(&dialog, "inputDevice");
    // The default entry plus the two devices. The source "tone" comes before the sink, which gets
    // " (loopback)" added to its description, and the stored "studio" selects index 2.
    ASSERT_EQ(input->count(), 3);
    EXPECT_EQ(input->itemData(1).toString(), "tone");
    EXPECT_EQ(input->itemData(2).toString(), "studio");
    EXPECT_EQ(input->itemText(2), "Studio (loopback)");
    EXPECT_EQ(input->currentIndex(), 2);
    EXPECT_EQ(dialog.editedConfig().audio.deviceId, "studio");
}

// The video editor's placeholders follow the Station fields. The title and slogan use the trimmed
// name and slogan, the slogan falls back to "optional" when empty, and the logo placeholder clears
// when the logo is blank after trimming. The bitrate is held to 8000, so a stored 9000 is shown
// and saved as 8000.
TEST(SettingsDialog, TheVideoPageFollowsTheStationNameSloganAndLogo)
{
    AppConfig config = stationConfig();
    config.video.videoBitrateKbps = 9000;
    SettingsDialog dialog(config, {});
    auto* video = qwtest::child<kestrelux::gui::VideoEditor>(&dialog, "defaultVideo");
    auto* title = qwtest::child<QLineEdit>(video, "title");
    auto* slogan = qwtest::child<QLineEdit>(video, "slogan");
    auto* logo = qwtest::child<QLineEdit>(video, "logoPath");
    EXPECT_EQ(title->placeholderText(), "Radio One");
    EXPECT_EQ(slogan->placeholderText(), "Slogan one");
    EXPECT_EQ(logo->placeholderText(), "empty: the station logo");
    EXPECT_EQ(qwtest::child<QSpinBox>(video, "videoBitrate")->maximum(), 8000);
    EXPECT_EQ(dialog.editedConfig().video.videoBitrateKbps, 8000);  // saved as shown
    qwtest::child<QSpinBox>(video, "videoBitrate")->setValue(7000);
    EXPECT_EQ(dialog.editedConfig().video.videoBitrateKbps, 7000);

    setText(dialog, "stationName", " Radio T");
    // The placeholder follows each change, trimmed.
    EXPECT_EQ(title->placeholderText(), "Radio T");
    setText(dialog, "stationName", " Radio Two ");
    EXPECT_EQ(title->placeholderText(), "Radio Two");
    setText(dialog, "stationSlogan", "");
    EXPECT_EQ(slogan->placeholderText(), "optional");
    setText(dialog, "stationLogo", "  ");
    EXPECT_EQ(logo->placeholderText(), "");

    // Website and tags are not on the video.
    const QPixmap before = qwtest::child<QLabel>(video, "preview")->pixmap();
    setText(dialog, "stationWebsite", "https://elsewhere.example");
    setText(dialog, "stationTags", "Jazz");
    // The preview image is the same after the website and tags change.
    EXPECT_EQ(qwtest::child<QLabel>(video, "preview")->pixmap().toImage(), before.toImage());
}

}  // namespace

namespace {

// The pages never scroll sideways, so at the smallest size all of a page must fit the width it gets:
// also with long device names and the processing details open.
TEST(SettingsDialog, EveryPageFitsTheWidthOfTheSmallestDialog)
{
    // A device with a long id and label stresses the Sound page's width.
    AppConfig config = stationConfig();
    const QList<DeviceChoice> devices = {
        {"alsa_input.usb-0d8c_USB_Sound_Device-00.analog-stereo",
         "USB Sound Device Analog Stereo with a very long product name (loopback)"}};
    SettingsDialog dialog(config, devices);
    dialog.show();
    // Resized to the minimum, 640 by 400, the narrowest the pages can get.
    dialog.resize(dialog.minimumSize());
    // Opens the processing details, the widest state of the Sound page.
    qwtest::child<QToolButton>(&dialog, "detailsButton")->setChecked(true);
    auto* stack = dialog.findChild<QStackedWidget*>();
    for (int i = 0; i < stack->count(); ++i) {
        navigation(dialog)->setCurrentRow(i);
        // Lets layouts settle before widths are measured.
        QApplication::processEvents();
        auto* area = qobject_cast<QScrollArea*>(stack->widget(i));
        // The Schedule page is no scroll area and is left out.
        if (!area) continue;
        const std::string page = stack->widget(i)->objectName().toStdString();
        // Both the content's smallest wanted width and its actual width must fit the viewport,
        // because the sideways scroll bar is always off.
        EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width()) << page;
        EXPECT_LE(area->widget()->width(), area->viewport()->width()) << page;
    }
    // The content did not push the dialog wider than its minimum.
    EXPECT_EQ(dialog.size(), QSize(640, 400));
}

}  // namespace

namespace {

// "Listener history..." shows the history file beside config.json, modally over the settings dialog.
TEST(SettingsDialog, ListenerHistoryOpensOverTheDialogWithTheFileBesideConfigJson)
{
    // The history file sits in the folder of ConfigStore::defaultPath(); the folder is created and
    // any old file removed, so the first chart is drawn from no file.
    const QString folder = QFileInfo(kestrelux::ConfigStore::defaultPath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString historyPath = folder + "/listener-history.csv";
    QFile::remove(historyPath);

    // Opens the history dialog and returns its picture. The zero timer fires inside the modal loop
    // the click starts, records the dialog's title and parent, grabs it and rejects it. click()
    // returns only after that, so the locals captured by reference are still alive.
    auto chartOf = [](SettingsDialog& dialog) {
        QImage chart;
        QString title;
        QObject* parent = nullptr;
        QTimer::singleShot(0, [&] {
            auto* history = qobject_cast<kestrelux::gui::HistoryDialog*>(QApplication::activeModalWidget());
            if (!history) return;
            title = history->windowTitle();
            parent = history->parent();
            chart = history->grab().toImage();
            history->reject();
        });
        qwtest::child<QPushButton>(&dialog, "listenerHistoryButton")->click();
        EXPECT_EQ(title, "Listener history");
        EXPECT_EQ(parent, &dialog);
        return chart;
    };
    AppConfig config = stationConfig();
    SettingsDialog dialog(config, {});
    dialog.show();
    // Chart drawn with no history file present.
    const QImage empty = chartOf(dialog);

    QFile file(historyPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three rows in comma-separated form, naming servers a and b.
    file.write("1765000000,a,3\n1765000060,a,5\n1765000120,b,1\n");
    file.close();
    // Opened again, the dialog reads the file that now exists.
    const QImage filled = chartOf(dialog);
    ASSERT_FALSE(empty.isNull());
    // Same size but different pictures shows the rows were read and drawn when the dialog opened.
    ASSERT_EQ(empty.size(), filled.size());
    EXPECT_NE(empty, filled);
    // Removed so later runs start without a history file.
    QFile::remove(historyPath);
}

}  // namespace
