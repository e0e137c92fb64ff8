/*
 * Builds and runs the main window. It loads the settings, creates the stream session with the
 * listener fetcher and sink factory, lays out the buttons, meter, server list, title row and log,
 * and starts the timers that drive meters, statistics, titles, schedule and update checks. The
 * window holds the configuration and writes it through saveConfig, which refuses to write while an
 * unreadable settings file must be kept. The tray and window icons and the button states follow
 * the session through updateTrayState, and stateIcon draws the icon with a coloured dot for
 * streaming or recording.
 */
#include "gui/mainwindow/mainwindow.h"

#include "app/globalhotkeys.h"
#include "app/translations.h"
#include "config/configstore.h"
#include "config/credentialstore.h"
#include "engine/debuglog.h"
#include "engine/streamsession.h"
#include "engine/textformat.h"
#include "engine/videostreamer.h"
#include "gui/mainwindow/gripsplitter.h"
#include "gui/mainwindow/logview.h"
#include "gui/mainwindow/stablepalettestyle.h"
#include "gui/mainwindow/vumeterwidget.h"
#include "metadata/listenerhistory.h"
#include "metadata/listenerstats.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSessionManager>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cmath>

// Resources of a static library are registered by hand.
static void initMainWindowResources()
{
    Q_INIT_RESOURCE(mainwindow);
}

namespace kestrelux::gui {

namespace {

constexpr const char* kVersion = "1.0.49";
// About 30 meter updates per second.
constexpr int kMeterIntervalMs = 33;
constexpr int kStatsIntervalMs = 1000;
constexpr int kTitlePollIntervalMs = 1000;
constexpr int kScheduleIntervalMs = 15000;
// One day: 86,400 s times 1000.
constexpr int kDailyIntervalMs = 86'400'000;
constexpr int kAutoConnectDelayMs = 1500;
constexpr int kFirstUpdateCheckDelayMs = 12000;
constexpr int kCrashNoticeDelayMs = 1000;
constexpr int kWhatsNewDelayMs = 1800;

// Colours chosen by a dynamic "state" property with the value on, busy or rec. Buttons without the
// property keep the normal look.
const char* const kButtonStyle =
    "QPushButton[state=\"on\"] { background-color: #2e7d32; color: white; font-weight: bold; }"
    "QPushButton[state=\"busy\"] { background-color: #b26a00; color: white; }"
    "QPushButton[state=\"rec\"] { background-color: #c62828; color: white; font-weight: bold; }";

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent, Services injected)
    : QMainWindow(parent), m_services(std::move(injected))
{
    // The program ends through closeEvent's explicit quit only: a question box closing while the window
    // is hidden in the tray must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Loaded first: the session, widgets and timers that follow all read m_config.
    loadConfiguration();
    m_session = std::make_unique<StreamSession>();
    StreamOutput::Options outputOptions;
    outputOptions.fetchListeners = fetchListenerStats;
    outputOptions.makeSink = m_services.makeSink;
    // Every output the session makes gets the listener fetcher and the injected sink factory.
    m_session->setOutputOptions(std::move(outputOptions));

    buildCentralWidget();
    buildMenus();
    buildTray();
    // Runs only after buildCentralWidget has made m_serverList, and fills it from m_config.
    refreshServerList();
    updateTrayState();

    setWindowTitle(QStringLiteral("Quillonwave"));
    setMinimumSize(440, 400);
    resize(500, 500);
    // Geometry and splitter state are stored as base64 text. Restoring them after resize lets a
    // stored geometry win over the 500x500 default, and the splitter state win over the starting
    // sizes.
    if (!m_config.windowGeometry.empty())
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(m_config.windowGeometry)));
    if (!m_config.splitterState.empty())
        m_splitter->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(m_config.splitterState)));

    // Timers start last, since their slots use the widgets and the session built above.
    startTimers();
    applyHotkeys();

    // The desktop session's end: Qt commits data first, then ends the program with a Quit event.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        m_config.windowGeometry = saveGeometry().toBase64().toStdString();
        m_config.splitterState = m_splitter->saveState().toBase64().toStdString();
        saveConfig();
    });
    // Every event of the application now passes through this window's eventFilter.
    qApp->installEventFilter(this);

    log([] { return tr("Quillonwave %1 started.").arg(QString::fromLatin1(kVersion)); });
    log([this] { return tr("Settings file: %1").arg(nativePath(m_settingsPath)); });
    if (!m_brokenSettingsCopy.isEmpty())
        log([this] { return tr("Unreadable settings kept as: %1").arg(nativePath(m_brokenSettingsCopy)); });
    // Refused quietly, the secrets would only show as servers that fail to log in.
    if (const Message refused = credentials().problem(); !refused.isEmpty())
        log([refused] { return translateMessage(refused); });

    // The debug log's folder; a file of that name in it is deleted at every start.
    const QString debugFolder = QFileInfo(QString::fromStdString(DebugLog::path())).absolutePath();
    QFile::remove(debugFolder + QStringLiteral("/quillonwave-rtmp-debug.log"));

    // Tells the user where the debug log goes when it is on.
    if (DebugLog::isEnabled()) logDebugLogPlace(false);
    if (m_migratedFromLegacy) log([] { return tr("Your Kestrelux settings were taken over."); });
    if (m_config.servers.empty())
        log([] { return tr("No server yet. Click Connect to add your first one."); });
}

MainWindow::~MainWindow()
{
    // Stops the worker threads before the video streamers and the session are released.
    m_threads.stopAll();
    m_videoStreamers.clear();
    if (m_session) m_session->stop();
    // Deletes the temporary cover file, if one was written.
    if (!m_coverTempPath.isEmpty()) QFile::remove(m_coverTempPath);
}

void MainWindow::loadConfiguration()
{
    // An injected path, when given, replaces the default one.
    m_settingsPath = m_services.settingsPath.isEmpty() ? ConfigStore::defaultPath() : m_services.settingsPath;
    // Runs before the load below. It only records whether settings were taken over, which the
    // startup log reports.
    m_migratedFromLegacy = ConfigStore::importLegacyConfig(m_settingsPath);

    QString error;
    if (!ConfigStore::load(m_settingsPath, m_config, error)) {
        QString keptAs;
        // With a copy kept, later saves may overwrite the original file. When the copy fails,
        // m_keepBrokenSettings makes saveConfig skip every write, so the unreadable file stays as
        // it was.
        if (ConfigStore::keepBrokenFile(m_settingsPath, keptAs)) {
            m_brokenSettingsCopy = keptAs;
            QMessageBox::warning(
                nullptr, tr("Settings"),
                tr("The settings could not be read:\n%1\n\nQuillonwave will start with default "
                   "settings. The unreadable file is kept as:\n%2")
                    .arg(error, nativePath(keptAs)));
        } else {
            m_keepBrokenSettings = true;
            QMessageBox::warning(
                nullptr, tr("Settings"),
                tr("The settings could not be read:\n%1\n\nQuillonwave will start with default "
                   "settings and will not overwrite the existing settings file. Fix or remove that "
                   "file and start Quillonwave again.")
                    .arg(error));
        }
        // config still holds the defaults: a failed load leaves it alone.
    }

    // Applied before the first DebugLog::write below, so that line is written only when the user
    // turned the log on.
    DebugLog::setEnabled(m_config.debugLog);
    QStringList preferred = preferredUiLanguages();
    std::string languageLine = "interface language " + interfaceLanguage().toStdString() + " (setting " +
                               m_config.language + "), number and date format " +
                               QLocale().bcp47Name().toStdString() + " (setting " + m_config.formatLocale +
                               "), UI languages " + preferred.join(QStringLiteral(", ")).toStdString();
    // English needs no Qt translation, so only other languages are flagged.
    if (interfaceLanguage() != QStringLiteral("en") && !hasQtTranslation())
        languageLine += ", Qt translation missing";
    DebugLog::write("APP", languageLine);

    const QString folder = QFileInfo(m_settingsPath).absolutePath();
    m_listenerHistoryPath = (folder + QStringLiteral("/listener-history.csv")).toStdString();
    std::string pruneError;
    // Drops history lines older than historyKeepDays at each start, measured from the current time
    // in seconds.
    pruneListenerHistory(m_listenerHistoryPath, m_config.historyKeepDays, QDateTime::currentSecsSinceEpoch(),
                         pruneError);
    migrateCredentials();
    // A file of that name in the settings folder is deleted at every start.
    QFile::remove(folder + QStringLiteral("/mixcloud-tracklist.json"));
}

void MainWindow::buildCentralWidget()
{
    auto* central = new QWidget(this);
    central->setStyleSheet(QString::fromLatin1(kButtonStyle));
    auto* layout = new QVBoxLayout(central);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    // Each toggle is checkable, so a single click starts and a second one stops through the
    // toggled signal. Both toggles share the same height and minimum width.
    const auto makeToggle = [central](const QString& name, const QString& caption, const QString& tip) {
        auto* button = new QPushButton(caption, central);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setMinimumHeight(38);
        button->setMinimumWidth(kToggleMinimumWidth);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        button->setToolTip(tip);
        return button;
    };
    m_connectButton = makeToggle(QStringLiteral("connectButton"), tr("Connect"),
                                 tr("Start streaming to all checked servers. Click again to stop."));
    m_recordButton = makeToggle(QStringLiteral("recordButton"), tr("Record"),
                                tr("Record to disk, separate from streaming. Click again to stop."));
    // A child of the window made after the central widget: it goes after the buttons do.
    auto* buttonStyle = new StablePaletteStyle;
    // Owned by the window rather than by either button, because both buttons use the same style
    // object.
    buttonStyle->setParent(this);
    m_connectButton->setStyle(buttonStyle);
    m_recordButton->setStyle(buttonStyle);
    buttons->addWidget(m_connectButton);
    buttons->addWidget(m_recordButton);
    top->addLayout(buttons);
    m_meter = new VuMeterWidget(central);
    m_meter->setToolTip(tr("Input level, before processing. Aim for peaks around -6 dB."));
    m_meter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    top->addWidget(m_meter, 1);
    layout->addLayout(top);

    m_splitter = makeGripSplitter(Qt::Vertical, central);
    // Neither pane collapses when dragged; each stops at its minimum height (48 for the list, 50
    // for the log).
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(9);

    m_serverList = new QTreeWidget(m_splitter);
    m_serverList->setAccessibleName(tr("Servers"));
    m_serverList->setMinimumHeight(48);
    m_serverList->setHeaderLabels({tr("Servers"), tr("Status"), tr("Sent"), tr("Format"), tr("AGC")});
    QFont bold = m_serverList->headerItem()->font(0);
    bold.setWeight(QFont::Bold);
    m_serverList->headerItem()->setFont(0, bold);
    m_serverList->headerItem()->setToolTip(0, tr("Checked servers go on air when you click Connect"));
    m_serverList->headerItem()->setToolTip(
        4,
        tr("AGC (sound processing) for this server, on or off. Works live, also while on air. Set it up in "
           "Settings > Sound."));
    m_serverList->setRootIsDecorated(false);
    m_serverList->setUniformRowHeights(true);
    // Rows are never selected; the checkboxes in the name and AGC columns are the list's only
    // input.
    m_serverList->setSelectionMode(QAbstractItemView::NoSelection);
    QHeaderView* header = m_serverList->header();
    header->setStretchLastSection(false);
    // Name and status share the spare width; fitServerColumns sets the widths of the fixed
    // columns.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    // Sized by hand, not to contents: "Sent" changes every second, and a column sized to its contents
    // measures every row of every such column again at each change.
    for (int column = 2; column <= 4; ++column)
        header->setSectionResizeMode(column, QHeaderView::Fixed);

    auto* lower = new QWidget(m_splitter);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(6);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    m_coverLabel = new QLabel(lower);
    m_coverLabel->setFixedSize(44, 44);
    m_coverLabel->setAlignment(Qt::AlignCenter);
    m_coverLabel->setAccessibleName(tr("Cover"));
    grid->addWidget(m_coverLabel, 0, 0, 2, 1);
    m_titleEdit = new QLineEdit(lower);
    m_titleEdit->setPlaceholderText(tr("Now playing: Artist - Title, then press Enter"));
    m_titleEdit->setAccessibleName(tr("Current title"));
    m_titleEdit->setToolTip(tr(
        "Shown in your listeners' players. Can also come from a file or a media player: Settings > Titles."));
    grid->addWidget(m_titleEdit, 0, 1);
    m_sendTitleButton = new QPushButton(tr("Send"), lower);
    grid->addWidget(m_sendTitleButton, 0, 2);
    m_nowPlayingLabel = new QLabel(lower);
    m_nowPlayingLabel->setTextFormat(Qt::RichText);
    m_nowPlayingLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_nowPlayingLabel->setAccessibleName(tr("Now playing"));
    grid->addWidget(m_nowPlayingLabel, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    lowerLayout->addLayout(grid);
    // Shows the empty state before any title arrives.
    showNowPlaying(StreamMetadata{});

    m_recordingLine = new QLabel(lower);
    m_recordingLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_recordingLine->hide();
    lowerLayout->addWidget(m_recordingLine);

    m_logView = new LogView(lower);
    // Oldest lines drop once the log holds 5000 blocks, which bounds its memory over a long
    // session.
    m_logView->setMaximumBlockCount(5000);
    m_logView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_logView->setAccessibleName(tr("Log"));
    m_logView->setMinimumHeight(50);
    lowerLayout->addWidget(m_logView, 1);

    m_splitter->addWidget(m_serverList);
    m_splitter->addWidget(lower);
    // Extra height on resize goes to the lower part, and the server list keeps its size.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Starting sizes only; the constructor's restoreState replaces them when a saved state exists.
    m_splitter->setSizes({92, 300});
    // A splitter's handle 0 is never shown, so the handle between the two panes is 1.
    m_splitter->handle(1)->setToolTip(tr("Drag to make the server list or the log taller"));
    layout->addWidget(m_splitter, 1);
    setCentralWidget(central);

    m_statusLabel = new QLabel(tr("Not connected"), this);
    m_updateLinkLabel = new QLabel(this);
    m_updateLinkLabel->setTextFormat(Qt::RichText);
    // Link clicks go to onUpdateLinkActivated instead of opening a browser.
    m_updateLinkLabel->setOpenExternalLinks(false);
    m_updateLinkLabel->hide();
    m_versionLabel = new QLabel(tr("v%1").arg(QString::fromLatin1(kVersion)), this);
    m_versionLabel->setToolTip(tr("Quillonwave version"));
    statusBar()->addPermanentWidget(m_statusLabel);
    statusBar()->addPermanentWidget(m_updateLinkLabel);
    statusBar()->addPermanentWidget(m_versionLabel);

    connect(m_connectButton, &QPushButton::toggled, this, &MainWindow::onConnectToggled);
    connect(m_recordButton, &QPushButton::toggled, this, &MainWindow::onRecordToggled);
    connect(m_serverList, &QTreeWidget::itemChanged, this, &MainWindow::onServerItemChanged);
    connect(m_sendTitleButton, &QPushButton::clicked, this, &MainWindow::onUpdateTitle);
    connect(m_titleEdit, &QLineEdit::returnPressed, this, &MainWindow::onUpdateTitle);
    connect(m_updateLinkLabel, &QLabel::linkActivated, this, &MainWindow::onUpdateLinkActivated);
}

void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* settings = file->addAction(tr("&Settings..."), this, &MainWindow::onSettings);
    settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    file->addAction(tr("&Import..."), this, &MainWindow::onImport);
    file->addSeparator();
    // The same path as the tray's Exit: the flag is set before close() runs closeEvent.
    file->addAction(tr("&Exit"), this, [this] {
        m_exitConfirmed = true;
        close();
    });

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&About Quillonwave"), this, &MainWindow::onAbout);
    QAction* check = help->addAction(tr("Check for &updates..."), this, &MainWindow::onCheckForUpdates);
    check->setToolTip(
        tr("Asks %1 which version of Quillonwave is the newest.").arg(QStringLiteral(QW_UPDATE_HOST)));
}

void MainWindow::buildTray()
{
    // Without a system tray, m_tray stays null and no tray menu is made; updateTrayState and
    // changeEvent check for that.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    m_tray = new QSystemTrayIcon(this);
    auto* menu = new QMenu(this);
    menu->addAction(tr("Show"), this, [this] {
        showNormal();
        activateWindow();
    });
    menu->addSeparator();
    m_trayConnect = menu->addAction(tr("Connect"));
    m_trayConnect->setCheckable(true);
    m_trayRecord = menu->addAction(tr("Record"));
    m_trayRecord->setCheckable(true);
    menu->addSeparator();
    menu->addAction(tr("Exit"), this, [this] {
        m_exitConfirmed = true;
        close();
    });
    // Tray actions only set the main buttons, so every start and stop goes through the buttons'
    // toggled slots.
    connect(m_trayConnect, &QAction::triggered, this,
            [this](bool checked) { m_connectButton->setChecked(checked); });
    connect(m_trayRecord, &QAction::triggered, this,
            [this](bool checked) { m_recordButton->setChecked(checked); });
    m_tray->setContextMenu(menu);
    m_tray->setToolTip(QStringLiteral("Quillonwave"));
    m_tray->setIcon(stateIcon(false, false));
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (m_shuttingDown) return;  // the window is gone for good; only the outputs still stop
        // The window counts as hidden when it is invisible or minimised, and trayReaction maps the
        // click to what to do.
        switch (trayReaction(reason, !isVisible() || isMinimized())) {
        case TrayReaction::Show:
            showNormal();
            activateWindow();
            raise();
            break;
        case TrayReaction::Hide:
            hide();
            break;
        case TrayReaction::Nothing:
            break;
        }
    });
    m_tray->show();
}

TrayReaction trayReaction(QSystemTrayIcon::ActivationReason reason, bool hiddenOrMinimised)
{
    // A double-click always shows the window, and a single click toggles it: a visible window
    // hides, a minimised or hidden one shows. Any other activation, such as the context-menu
    // click, does nothing.
    if (reason == QSystemTrayIcon::DoubleClick) return TrayReaction::Show;
    if (reason != QSystemTrayIcon::Trigger) return TrayReaction::Nothing;
    return hiddenOrMinimised ? TrayReaction::Show : TrayReaction::Hide;
}

void MainWindow::startTimers()
{
    // Builds a timer owned by the window and wired to a slot; the caller decides whether it starts
    // now.
    const auto repeating = [this](int intervalMs, void (MainWindow::*slot)()) {
        auto* timer = new QTimer(this);
        timer->setInterval(intervalMs);
        connect(timer, &QTimer::timeout, this, slot);
        return timer;
    };
    m_meterTimer = repeating(kMeterIntervalMs, &MainWindow::updateMeters);
    m_meterTimer->start();
    m_statsTimer = repeating(kStatsIntervalMs, &MainWindow::updateStats);
    m_statsTimer->start();
    m_titlePollTimer = repeating(kTitlePollIntervalMs, &MainWindow::pollTitleSource);
    // m_titlePollTimer is made but not started here; rebuildTitleSource, called right after, has
    // it to work with.
    rebuildTitleSource();
    m_scheduleTimer = repeating(kScheduleIntervalMs, &MainWindow::checkSchedule);
    m_scheduleTimer->start();
    // A zero delay runs the first schedule check as soon as the event loop starts, rather than
    // after the first 15 s.
    QTimer::singleShot(0, this, &MainWindow::checkSchedule);
    updateButtons();
    QTimer::singleShot(kAutoConnectDelayMs, this, &MainWindow::autoConnect);
    m_dailyTimer = repeating(kDailyIntervalMs, &MainWindow::checkForUpdatesInBackground);
    m_dailyTimer->start();
    showUpdateLink();
    // The first update check runs 12 s after start, and the daily timer repeats it every 24 hours.
    QTimer::singleShot(kFirstUpdateCheckDelayMs, this, &MainWindow::checkForUpdatesInBackground);
    QTimer::singleShot(kCrashNoticeDelayMs, this, &MainWindow::reportPreviousCrash);
    QTimer::singleShot(kWhatsNewDelayMs, this, &MainWindow::showWhatsNewOnce);
}

void MainWindow::applyHotkeys()
{
    if (!m_hotkeys) {
        m_hotkeys = new GlobalHotkeys(this);
        connect(m_hotkeys, &GlobalHotkeys::activated, this, &MainWindow::onHotkey);
    }
    // Clearing every key first lets applyHotkeys run again after a settings change without leaving
    // old keys registered.
    m_hotkeys->unregisterAll();
    // Id 1 is Connect and 2 is Record; the failure message below maps the ids back the same way.
    const std::pair<int, const std::string*> keys[] = {{1, &m_config.hotkeys.connect},
                                                       {2, &m_config.hotkeys.record}};
    for (const auto& [id, text] : keys) {
        QString error;
        // PortableText reads the key names in their English form, whatever the interface language
        // is.
        const QKeySequence sequence =
            QKeySequence::fromString(QString::fromStdString(*text), QKeySequence::PortableText);
        if (m_hotkeys->registerHotkey(id, sequence, error)) continue;
        log([id, error] {
            return tr("Hotkey for %1 not available: %2").arg(id == 1 ? tr("Connect") : tr("Record"), error);
        });
    }
}

void MainWindow::refreshServerList()
{
    // Signals stay blocked while the list is refilled, so setting check states does not reach
    // onServerItemChanged. The earlier blocked state is restored afterwards, not simply cleared.
    const bool blocked = m_serverList->blockSignals(true);
    m_serverList->clear();
    for (const ServerProfile& server : m_config.servers) {
        auto* item = new QTreeWidgetItem(m_serverList);
        const QString id = QString::fromStdString(server.id);
        item->setText(0, QString::fromStdString(server.name));
        item->setToolTip(0, QString::fromStdString(server.url));
        item->setData(0, Qt::UserRole, id);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(0, server.enabled ? Qt::Checked : Qt::Unchecked);
        // Status survives a rebuild through m_statusTexts; a server not seen yet shows "Not
        // connected".
        item->setText(1, m_statusTexts.value(id, tr("Not connected")));
        // A dash until the statistics fill the column.
        item->setText(2, QStringLiteral("\u2014"));
        item->setText(3, QString::fromStdString(server.format + " " + formatBitrate(server.bitrateKbps)));
        item->setCheckState(4, server.agcEnabled ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(4, server.useDefaultProcessing ? tr("Default AGC") : tr("Own AGC for this server"));
    }
    if (m_config.servers.empty()) {
        auto* item = new QTreeWidgetItem(m_serverList);
        item->setText(0, tr("No server yet: click Connect or Settings to add one"));
        // A placeholder that cannot be checked or clicked and carries no id, so findServerItem
        // never returns it.
        item->setFlags(Qt::NoItemFlags);
        item->setFirstColumnSpanned(true);
    }
    m_serverList->blockSignals(blocked);
    fitServerColumns();
}

void MainWindow::fitServerColumns()
{
    // The widest count of bytes "Sent" can show, so that the column never has to grow while on air.
    const QFontMetrics metrics(m_serverList->font());
    int sent = 0;
    // Takes the widest text of four sample sizes, from hundreds of bytes up to hundreds of
    // billions.
    for (const unsigned long long bytes : {888ULL, 888'800ULL, 888'800'000ULL, 888'800'000'000ULL})
        sent = std::max(sent, metrics.horizontalAdvance(formatBytes(bytes)));
    const int margins =
        2 * (m_serverList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_serverList) + 1);
    QHeaderView* header = m_serverList->header();
    // Never narrower than the header's own hint, so the "Sent" caption always fits.
    header->resizeSection(2, std::max(header->sectionSizeHint(2), sent + margins));
    m_serverList->resizeColumnToContents(3);
    m_serverList->resizeColumnToContents(4);
}

QTreeWidgetItem* MainWindow::findServerItem(const QString& id)
{
    for (int i = 0; i < m_serverList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_serverList->topLevelItem(i);
        // An empty id never matches, so a row without stored data is never returned.
        if (item->data(0, Qt::UserRole).toString() == id && !id.isEmpty()) return item;
    }
    return nullptr;
}

void MainWindow::updateTrayState()
{
    // Guarded for calls made before buildCentralWidget has created the buttons.
    if (m_connectButton) updateButtons();
    const bool streaming = m_session->isStreaming();
    const bool recording = m_session->isRecording();
    const QIcon icon = stateIcon(streaming, recording);
    setWindowIcon(icon);
    if (!m_tray) return;
    m_tray->setIcon(icon);
    QString tip = QStringLiteral("Quillonwave");
    if (streaming) tip += tr(" \u2014 streaming");
    // While both are on, the tip carries both notes, streaming first.
    if (recording) tip += tr(" \u2014 record");
    m_tray->setToolTip(tip);
}

bool MainWindow::saveConfig(QString* failure)
{
    if (m_keepBrokenSettings) {
        log([] { return tr("Settings not saved: the existing settings file could not be read."); });
        // With an unreadable settings file kept in place, nothing is written. The method still
        // returns true and leaves failure untouched; only the log says why.
        return true;
    }
    QString error;
    if (ConfigStore::save(m_settingsPath, m_config, error)) return true;
    log([error] { return tr("Settings not saved: %1").arg(error); });
    // failure is optional; the log line is written either way.
    if (failure) *failure = error;
    return false;
}

void MainWindow::changeEvent(QEvent* event)
{
    // Acts only with a tray and minimizeToTray set. The hide runs from the event loop after this
    // state change has been handled.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_tray && m_config.minimizeToTray)
        QTimer::singleShot(0, this, &QWidget::hide);
    QMainWindow::changeEvent(event);
}

QIcon stateIcon(bool streaming, bool recording)
{
    // Registers the resources on each call, so the icon pictures can be read wherever stateIcon is
    // called from, including buildTray during construction.
    initMainWindowResources();
    QIcon icon;
    // One pixmap per common icon size. A missing picture leaves that size transparent, apart from
    // the dot.
    for (const int s : {16, 20, 24, 32, 48, 64}) {
        QPixmap pixmap(s, s);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage picture(QStringLiteral(":/app-%1.png").arg(s));
        if (!picture.isNull()) painter.drawImage(QRectF(0, 0, s, s), picture);
        if (streaming || recording) {
            // The dot is 46% of the side, placed in the lower-right corner and inset half a pixel
            // for the pen. For example, at 32 px it is 14.72 px wide and starts at 17.28.
            const double d = 0.46 * s;
            const QRectF dot = QRectF(s - d, s - d, d, d).adjusted(0.5, 0.5, -0.5, -0.5);
            // When streaming and recording are both on, the recording colour is used.
            painter.setBrush(recording ? QColor(208, 48, 48) : QColor(46, 158, 68));
            painter.setPen(
                QPen(Qt::white, std::max(0.0625 * s, 1.0), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.drawEllipse(dot);
        }
        painter.end();
        icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    }
    return icon;
}

}  // namespace kestrelux::gui
