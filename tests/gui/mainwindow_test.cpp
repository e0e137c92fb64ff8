// The main window without servers to talk to: start-up, the server list, the checks before Connect
// and Record, the options it builds for the engine, closing and the tray.
#include "tests/gui/windowfixture.h"

#include "app/translations.h"
#include "engine/debuglog.h"
#include "engine/streamsession.h"
#include "output/streamoutput.h"

#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using kestrelux::gui::MainWindow;

TEST(MainWindow, FirstStartWithoutSettingsLogsAndShowsThePlaceholderRow)
{
    qwtest::WindowSetup setup;
    // Removing the settings file makes this a true first start.
    QFile::remove(setup.settingsPath);
    kestrelux::gui::MainWindow::Services services;
    services.settingsPath = setup.settingsPath;
    // Only the settings path is given in the services; the test checks what the window logs and
    // shows by itself.
    MainWindow window(nullptr, services);

    const QString log = qwtest::logText(&window);
    EXPECT_TRUE(log.contains("Quillonwave 1.0.49 started.")) << log.toStdString();
    EXPECT_TRUE(log.contains("Settings file: " + QDir::toNativeSeparators(setup.settingsPath)))
        << log.toStdString();
    EXPECT_TRUE(log.contains("No server yet. Click Connect to add your first one.")) << log.toStdString();
    EXPECT_EQ(window.windowTitle(), "Quillonwave");
    EXPECT_EQ(window.size(), QSize(500, 500));

    QTreeWidget* list = qwtest::serverList(&window);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "No server yet: click Connect or Settings to add one");
    // The placeholder row has no flags, so it cannot be selected, ticked or edited.
    EXPECT_EQ(list->topLevelItem(0)->flags(), Qt::NoItemFlags);
    EXPECT_TRUE(list->topLevelItem(0)->isFirstColumnSpanned());
    const QSplitter* splitter = window.findChild<QSplitter*>();
    // The splitter holds two panes: the server list and the pane below it.
    EXPECT_EQ(splitter->sizes().size(), 2);
}

// The width the list's style gives a row's text; what does not fit is elided.
int rowTextWidth(const QTreeWidget& list, const QTreeWidgetItem& item)
{
    // The style option is built as for the list's own item drawing, so the style reports the text
    // area the row really gets.
    QStyleOptionViewItem option;
    option.initFrom(list.viewport());
    option.widget = &list;
    option.font = list.font();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = item.text(0);
    // A spanned row reaches over every column, but the viewport shows no more of it.
    option.rect = list.visualItemRect(&item).intersected(list.viewport()->rect());
    const QRect text = list.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &list);
    // The text is drawn inset by the focus frame margin plus one pixel, on both sides.
    const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    return text.width() - 2 * margin;
}

// The row of an empty server list says how to add a server. It must be read whole at the size the
// window opens with and at its smallest, in each language.
TEST(MainWindow, TheEmptyListHintFitsWholeAtTheNormalAndTheSmallestSizeInEachLanguage)
{
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        // Translations are installed globally, so every window made in this iteration uses this
        // language.
        ASSERT_TRUE(kestrelux::gui::installTranslations(language, QStringLiteral(QW_TRANSLATIONS_DIR)));
        struct English {
            // The destructor puts English back even when an ASSERT returns from the test early, so
            // later tests do not inherit German.
            ~English() { kestrelux::gui::installTranslations("en", QStringLiteral(QW_TRANSLATIONS_DIR)); }
        } english;
        qwtest::WindowSetup setup;
        auto window = setup.open();
        window->show();
        QTreeWidget* list = qwtest::serverList(window.get());
        ASSERT_EQ(list->topLevelItemCount(), 1);
        const QTreeWidgetItem* hint = list->topLevelItem(0);
        const QString text = hint->text(0);
        // The expected text is looked up in the same translation context, so the German case
        // checks the German text.
        EXPECT_EQ(text, QCoreApplication::translate("kestrelux::gui::MainWindow",
                                                    "No server yet: click Connect or Settings to add one"));

        struct Size {
            const char* name;
            QSize size;
        };
        for (const Size size : {Size{"normal", window->size()}, Size{"smallest", window->minimumSize()}}) {
            SCOPED_TRACE(size.name);
            window->resize(size.size);
            // A resize reaches the window through events, so the test waits until the requested
            // size is in effect before measuring.
            ASSERT_TRUE(qwtest::processUntil([&] { return window->size() == size.size; }));
            QApplication::processEvents();
            const int width = rowTextWidth(*list, *hint);
            // elidedText returns the string unchanged when it fits the width, so any difference
            // shows that the hint would be cut.
            const QString shown = list->fontMetrics().elidedText(text, Qt::ElideRight, width);
            EXPECT_EQ(shown.toStdString(), text.toStdString())
                << "needs " << list->fontMetrics().horizontalAdvance(text) << " px, the row has " << width
                << " px at a window width of " << window->width() << " px";
            qwtest::saveScreenshot(*window, QStringLiteral("serverhint-%1-%2.png")
                                                .arg(QLatin1String(language), QLatin1String(size.name)));
        }
    }
}

TEST(MainWindow, NamesTheDebugLogOnlyWhereItIsReallyWritten)
{
    struct Case {
        const char* name;
        bool plantLink;
    };
    // The debug log path is global state. It is restored after both cases.
    const std::string oldPath = kestrelux::DebugLog::path();
    for (const Case c : {Case{"a file of its own", false}, Case{"a link planted there", true}}) {
        qwtest::TempDir logFolder;
        const std::string path = logFolder.file("quillonwave-debug.log");
        const std::string target = logFolder.file("elsewhere.txt");
        if (c.plantLink) {
            // The link points at a file that does not exist, so the file appearing later would
            // prove the link was followed.
            ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        }
        kestrelux::DebugLog::setPathForTests(path);
        qwtest::WindowSetup setup;
        setup.config.debugLog = true;
        auto window = setup.open();
        const QString log = qwtest::logText(window.get());
        const QString shown = QString::fromStdString(path);
        if (c.plantLink) {
            EXPECT_TRUE(log.contains("The debug log could not be opened: " + shown +
                                     " is a link, and links are not followed"))
                << log.toStdString();
            // When the log cannot be opened, no "Debug log:" line may name the path as if it were
            // in use.
            EXPECT_FALSE(log.contains("Debug log: ")) << log.toStdString();
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target))) << "the link was followed";
        } else {
            EXPECT_TRUE(log.contains("Debug log: " + shown)) << log.toStdString();
            EXPECT_TRUE(qwtest::readFile(path).find("LOG Quillonwave 1.0.49 started.") != std::string::npos)
                << c.name;
        }
        // The window goes before the log is switched off, so the next case starts with the log
        // disabled and a new path.
        window.reset();
        kestrelux::DebugLog::setEnabled(false);
    }
    kestrelux::DebugLog::setPathForTests(oldPath);
}

TEST(MainWindow, ConnectRefusesAnEmptyOrUntickedServerListAndStopsCapture)
{
    struct Case {
        int servers;
        const char* logLine;
    };
    // Zero servers asks for the first one; two servers that are both unticked get the hint to tick
    // one.
    for (const Case c : {Case{0, "No server yet. Add one in the window that opens now."},
                         Case{2, "Cannot connect: no server is checked. Tick one in the list."}}) {
        qwtest::WindowSetup setup;
        for (int i = 0; i < c.servers; ++i) {
            setup.config.servers.push_back(setup.icecastServer("s" + std::to_string(i), 9, "/live"));
            setup.config.servers.back().enabled = false;
        }
        auto window = setup.open();
        qwtest::connectButton(window.get())->click();
        // A refused Connect leaves the button unchecked again rather than in a started state.
        EXPECT_FALSE(qwtest::connectButton(window.get())->isChecked()) << c.servers;
        EXPECT_TRUE(qwtest::logHas(window.get(), c.logLine)) << qwtest::logText(window.get()).toStdString();
        // No capture is left running after the refusal.
        EXPECT_FALSE(window->streamSession().isRunning()) << c.servers;
        EXPECT_EQ(qwtest::connectButton(window.get())->text(), "Connect");
    }
}

TEST(MainWindow, RecordWithoutAFolderSaysWhyAndStartsNoCapture)
{
    qwtest::WindowSetup setup;
    // An empty recording folder is the one reason tested for refusing Record.
    setup.config.recording.directory.clear();
    auto window = setup.open();
    qwtest::recordButton(window.get())->click();
    EXPECT_FALSE(qwtest::recordButton(window.get())->isChecked());
    EXPECT_TRUE(qwtest::logHas(window.get(), "Cannot record: Choose a folder for recordings."));
    EXPECT_FALSE(window->streamSession().isRunning());
}

TEST(MainWindow, ServerListShowsEachServerAndSavesTicks)
{
    qwtest::WindowSetup setup;
    auto first = setup.icecastServer("a1", 8000, "/live");
    first.format = "opus";
    first.bitrateKbps = 96;
    first.agcEnabled = false;
    first.useDefaultProcessing = false;
    auto second = setup.icecastServer("b2", 8000, "/other");
    second.enabled = false;
    setup.config.servers = {first, second};
    auto window = setup.open();

    QTreeWidget* list = qwtest::serverList(window.get());
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ(row->text(0), "Server a1");
    // The server's address is not in the row text; it is shown only as the first column's tool
    // tip.
    EXPECT_EQ(row->toolTip(0), QString::fromStdString(first.url));
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_EQ(row->text(1), "Not connected");
    // Column 3 shows format and bitrate, and column 4 the server's own AGC tick, which starts
    // unchecked because agcEnabled is false.
    EXPECT_EQ(row->text(3), "opus 96 kbit/s");
    EXPECT_EQ(row->checkState(4), Qt::Unchecked);
    EXPECT_EQ(row->toolTip(4), "Own AGC for this server");
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);

    // Ticking AGC changes only AGC; both are saved and the AGC change is logged.
    row->setCheckState(4, Qt::Checked);
    list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    kestrelux::AppConfig saved;
    QString error;
    ASSERT_TRUE(kestrelux::ConfigStore::load(setup.settingsPath, saved, error)) << error.toStdString();
    EXPECT_TRUE(saved.servers[0].agcEnabled);
    EXPECT_TRUE(saved.servers[0].enabled);
    EXPECT_TRUE(saved.servers[1].enabled);
    EXPECT_TRUE(qwtest::logHas(window.get(), "[Server a1] AGC on."));
    EXPECT_FALSE(window->streamSession().isRunning()) << "a tick while not connected starts nothing";
}

TEST(MainWindow, StreamOptionsFollowTheServerProfile)
{
    qwtest::WindowSetup setup;
    // Secrets are keyed by server id; the password for "p1" must reach the sink address.
    setup.secrets["Quillonwave/server/p1"] = "pw";
    setup.secrets["Quillonwave/streamkey/r1"] = "key";
    auto window = setup.open();

    struct Case {
        const char* name;
        std::function<void(kestrelux::ServerProfile&)> edit;
        std::function<void(const kestrelux::StreamOutput::Config&)> check;
        const char* error;  // empty: the options are built
    };
    const Case cases[] = {
        {"icecast over TLS without scheme",
         [](auto& p) {
             p.url = "example.org:8443/live";
             p.useTls = true;
         },
         [](const auto& c) {
             // With TLS on, an address without a scheme becomes https, the port comes from the
             // address, and the user defaults to "source".
             EXPECT_EQ(c.sink.address.scheme, "https");
             EXPECT_EQ(c.sink.address.port, 8443);
             EXPECT_EQ(c.sink.address.password, "pw");
             EXPECT_EQ(c.sink.address.user, "source");
             EXPECT_EQ(c.sink.streamId, 1);
             EXPECT_EQ(c.serverType, 0);
         },
         ""},
        {"http in capitals over TLS",
         [](auto& p) {
             p.url = "HTTP://example.org:8000/live";
             p.useTls = true;
         },
         [](const auto& c) { EXPECT_EQ(c.sink.address.scheme, "https"); }, ""},
        {"stream id 0 becomes 1", [](auto& p) { p.shoutcastStreamId = 0; },
         [](const auto& c) { EXPECT_EQ(c.sink.streamId, 1); }, ""},
        {"shoutcast 2 keeps its stream id",
         [](auto& p) {
             p.type = kestrelux::ServerType::Shoutcast2;
             p.shoutcastStreamId = 7;
         },
         [](const auto& c) {
             EXPECT_EQ(c.sink.streamId, 7);
             EXPECT_EQ(c.serverType, 2);
         },
         ""},
        {"six channels stream in stereo", [](auto& p) { p.channels = 6; },
         [](const auto& c) { EXPECT_EQ(c.channels, 2); }, ""},
        {"mono", [](auto& p) { p.channels = 1; }, [](const auto& c) { EXPECT_EQ(c.channels, 1); }, ""},
        {"own processing",
         [](auto& p) {
             p.useDefaultProcessing = false;
             p.processing.limiterCeilingDb = -3.0f;
         },
         [](const auto& c) {
             ASSERT_TRUE(c.processing.has_value());
             EXPECT_FLOAT_EQ(c.processing->limiterCeilingDb, -3.0f);
         },
         ""},
        {"rtmp over http",
         [](auto& p) {
             p.type = kestrelux::ServerType::Rtmp;
             p.format = "aac";
             p.url = "http://example.org/live";
         },
         nullptr, "The server address must start with rtmp:// or rtmps://."},
        {"empty address", [](auto& p) { p.url.clear(); }, nullptr, "Enter the server address."},
        {"unknown scheme", [](auto& p) { p.url = "ftp://example.org/live"; }, nullptr,
         "Unknown scheme 'ftp'; only http, https, rtmp and rtmps are supported."},
    };
    // Each case edits a fresh profile for "p1", so no edit carries over into the next case.
    for (const Case& c : cases) {
        kestrelux::ServerProfile profile = setup.icecastServer("p1", 8000, "/live");
        c.edit(profile);
        kestrelux::StreamOutput::Config options;
        // The error text is produced by a function and read only when building fails.
        std::function<QString()> error;
        const bool built = window->streamConfigFor(profile, options, error);
        // A case expects success exactly when its error text is empty.
        EXPECT_EQ(built, std::string(c.error).empty()) << c.name;
        if (built && c.check) {
            c.check(options);
        } else if (!built) {
            EXPECT_EQ(error().toStdString(), c.error) << c.name;
        }
    }
}

TEST(MainWindow, RecorderOptionsFollowTheRecordingSettings)
{
    qwtest::WindowSetup setup;
    auto unnamed = setup.icecastServer("a", 8000, "/a");
    auto named = setup.icecastServer("b", 8000, "/b");
    named.stationName = "Night Radio";
    auto disabled = setup.icecastServer("c", 8000, "/c");
    disabled.stationName = "Off Air";
    disabled.enabled = false;
    // The disabled server's name is passed over; the station name comes from the enabled "Night
    // Radio" server.
    setup.config.servers = {unnamed, disabled, named};
    setup.config.recording.format = "flac";
    setup.config.recording.splitNearHourOnTitle = true;
    setup.config.recording.splitHourBeforeMin = 45;
    setup.config.recording.splitHourAfterMin = -5;
    auto window = setup.open();
    const kestrelux::Recorder::Config options = window->recorderConfig();
    EXPECT_EQ(options.format, 3);
    EXPECT_EQ(options.station, "Night Radio");
    EXPECT_TRUE(options.splitNearHourOnTitle);
    // Neither split setting is copied as is: 45 minutes before comes out as 1800 seconds, and -5
    // after comes out as 0.
    EXPECT_EQ(options.hourBeforeSeconds, 1800);
    EXPECT_EQ(options.hourAfterSeconds, 0);
    EXPECT_EQ(options.maxFileBytes, 2'000'000'000);
}

TEST(MainWindow, FormatsBytesInStepsOfAThousand)
{
    const QLocale saved;
    // The C locale fixes the decimal point as '.', whatever the system locale is.
    QLocale::setDefault(QLocale::c());
    struct Case {
        unsigned long long bytes;
        const char* text;
    };
    // Units step by 1000. 999949999 bytes is 999.949999 MB, shown as 999.9 MB. 10^18 bytes stays
    // in TB as 1000.0 TB, so TB is the largest unit.
    for (const Case c : {Case{0, "0 B"}, Case{999, "999 B"}, Case{1000, "1.0 kB"}, Case{1'234'567, "1.2 MB"},
                         Case{999'949'999, "999.9 MB"}, Case{1'000'000'000'000'000ULL, "1000.0 TB"}})
        EXPECT_EQ(kestrelux::gui::formatBytes(c.bytes).toStdString(), c.text) << c.bytes;
    // The default locale is global and is put back for later tests.
    QLocale::setDefault(saved);
}

TEST(MainWindow, TrayClicksToggleButDoubleClicksOnlyShow)
{
    using kestrelux::gui::TrayReaction;
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        bool hidden;
        TrayReaction reaction;
    };
    // A single click toggles between shown and hidden. A double click only shows. The context menu
    // and middle clicks leave the window as it is.
    for (const Case c : {Case{QSystemTrayIcon::Trigger, true, TrayReaction::Show},
                         Case{QSystemTrayIcon::Trigger, false, TrayReaction::Hide},
                         Case{QSystemTrayIcon::DoubleClick, true, TrayReaction::Show},
                         Case{QSystemTrayIcon::DoubleClick, false, TrayReaction::Show},
                         Case{QSystemTrayIcon::Context, false, TrayReaction::Nothing},
                         Case{QSystemTrayIcon::MiddleClick, true, TrayReaction::Nothing}})
        EXPECT_EQ(kestrelux::gui::trayReaction(c.reason, c.hidden), c.reaction) << c.reason << c.hidden;
}

TEST(MainWindow, GeometryAndSplitterSurviveARestart)
{
    qwtest::WindowSetup setup;
    QByteArray splitterState;
    {
        auto window = setup.open();
        window->show();
        window->resize(640, 560);
        window->findChild<QSplitter*>()->setSizes({200, 250});
        splitterState = window->findChild<QSplitter*>()->saveState();
        // The window waits for the resize to take effect before closing, so the saved geometry
        // holds 640x560.
        ASSERT_TRUE(qwtest::processUntil([&] { return window->size() == QSize(640, 560); }));
        // Closing the window inside this block makes it save the settings before the second window
        // reads them.
        window->close();
    }
    kestrelux::AppConfig saved;
    QString error;
    ASSERT_TRUE(kestrelux::ConfigStore::load(setup.settingsPath, saved, error));
    EXPECT_FALSE(saved.windowGeometry.empty());
    // The splitter state is stored in the settings as base64 text.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(saved.splitterState)), splitterState);

    kestrelux::gui::MainWindow::Services services;
    services.settingsPath = setup.settingsPath;
    // The second window is built from the same settings file only, as on a real start.
    MainWindow again(nullptr, services);
    EXPECT_EQ(again.size(), QSize(640, 560));
    EXPECT_EQ(again.findChild<QSplitter*>()->saveState(), splitterState);
}

TEST(MainWindow, HotkeyTogglesItsButtonAndLogsTheNewState)
{
    qwtest::WindowSetup setup;
    auto window = setup.open();
    // Hotkey 1 is Connect; with no server, it logs "on" even though the connection is refused at
    // once.
    window->onHotkey(1);  // no server: Connect goes on and straight back off
    EXPECT_TRUE(qwtest::logHas(window.get(), "Hotkey: Connect on"));
    qwtest::recordButton(window.get())->setEnabled(false);
    // The log is taken as a snapshot, so any line from the two calls below would show up as a
    // difference.
    const QString before = qwtest::logText(window.get());
    window->onHotkey(2);
    window->onHotkey(7);
    EXPECT_EQ(qwtest::logText(window.get()), before) << "a disabled button or an unknown id does nothing";
}

}  // namespace
