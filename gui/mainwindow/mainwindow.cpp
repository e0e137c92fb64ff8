#include "gui/mainwindow/mainwindow.h"

#include "app/globalhotkeys.h"
#include "app/translations.h"
#include "config/configstore.h"
#include "engine/debuglog.h"
#include "engine/streamsession.h"
#include "engine/textformat.h"
#include "engine/videostreamer.h"
#include "gui/mainwindow/gripsplitter.h"
#include "gui/mainwindow/logview.h"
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
constexpr int kMeterIntervalMs = 33;
constexpr int kStatsIntervalMs = 1000;
constexpr int kTitlePollIntervalMs = 1000;
constexpr int kScheduleIntervalMs = 15000;
constexpr int kDailyIntervalMs = 86'400'000;
constexpr int kAutoConnectDelayMs = 1500;
constexpr int kFirstUpdateCheckDelayMs = 12000;
constexpr int kCrashNoticeDelayMs = 1000;
constexpr int kWhatsNewDelayMs = 1800;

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
    : QMainWindow(parent), services(std::move(injected))
{
    // The program ends through closeEvent's explicit quit only: a question box closing while the window
    // is hidden in the tray must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    loadConfiguration();
    session = std::make_unique<StreamSession>();
    StreamOutput::Options outputOptions;
    outputOptions.fetchListeners = fetchListenerStats;
    session->setOutputOptions(std::move(outputOptions));

    buildCentralWidget();
    buildMenus();
    buildTray();
    refreshServerList();
    updateTrayState();

    setWindowTitle(QStringLiteral("Quillonwave"));
    setMinimumSize(440, 400);
    resize(500, 500);
    if (!config.windowGeometry.empty())
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(config.windowGeometry)));
    if (!config.splitterState.empty())
        splitter->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(config.splitterState)));

    startTimers();
    applyHotkeys();

    // The desktop session's end: Qt commits data first, then ends the program with a Quit event.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        config.windowGeometry = saveGeometry().toBase64().toStdString();
        config.splitterState = splitter->saveState().toBase64().toStdString();
        saveConfig();
    });
    qApp->installEventFilter(this);

    log([] { return tr("Quillonwave %1 started.").arg(QString::fromLatin1(kVersion)); });
    log([this] { return tr("Settings file: %1").arg(nativePath(settingsPath)); });
    if (!brokenSettingsCopy.isEmpty())
        log([this] { return tr("Unreadable settings kept as: %1").arg(nativePath(brokenSettingsCopy)); });

    const QString debugFolder = QFileInfo(QString::fromStdString(DebugLog::path())).absolutePath();
    QFile::remove(debugFolder + QStringLiteral("/quillonwave-rtmp-debug.log"));

    if (DebugLog::isEnabled()) logDebugLogPlace(false);
    if (migratedFromLegacy) log([] { return tr("Your Kestrelux settings were taken over."); });
    if (config.servers.empty()) log([] { return tr("No server yet. Click Connect to add your first one."); });
}

MainWindow::~MainWindow()
{
    videoStreamers.clear();
    if (session) session->stop();
    if (!coverTempPath.isEmpty()) QFile::remove(coverTempPath);
}

void MainWindow::loadConfiguration()
{
    settingsPath = services.settingsPath.isEmpty() ? ConfigStore::defaultPath() : services.settingsPath;
    migratedFromLegacy = ConfigStore::importLegacyConfig(settingsPath);

    QString error;
    if (!ConfigStore::load(settingsPath, config, error)) {
        QString keptAs;
        if (ConfigStore::keepBrokenFile(settingsPath, keptAs)) {
            brokenSettingsCopy = keptAs;
            QMessageBox::warning(
                nullptr, tr("Settings"),
                tr("The settings could not be read:\n%1\n\nQuillonwave will start with default "
                   "settings. The unreadable file is kept as:\n%2")
                    .arg(error, nativePath(keptAs)));
        } else {
            keepBrokenSettings = true;
            QMessageBox::warning(
                nullptr, tr("Settings"),
                tr("The settings could not be read:\n%1\n\nQuillonwave will start with default "
                   "settings and will not overwrite the existing settings file. Fix or remove that "
                   "file and start Quillonwave again.")
                    .arg(error));
        }
        // config still holds the defaults: a failed load leaves it alone.
    }

    DebugLog::setEnabled(config.debugLog);
    QStringList preferred = preferredUiLanguages();
    std::string languageLine = "interface language " + interfaceLanguage().toStdString() + " (setting " +
                               config.language + "), number and date format " +
                               QLocale().bcp47Name().toStdString() + " (setting " + config.formatLocale +
                               "), UI languages " + preferred.join(QStringLiteral(", ")).toStdString();
    if (interfaceLanguage() != QStringLiteral("en") && !hasQtTranslation())
        languageLine += ", Qt translation missing";
    DebugLog::write("APP", languageLine);

    const QString folder = QFileInfo(settingsPath).absolutePath();
    listenerHistoryPath = (folder + QStringLiteral("/listener-history.csv")).toStdString();
    std::string pruneError;
    pruneListenerHistory(listenerHistoryPath, config.historyKeepDays, QDateTime::currentSecsSinceEpoch(),
                         pruneError);
    migrateCredentials();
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
    const auto makeToggle = [central](const QString& name, const QString& caption, const QString& tip) {
        auto* button = new QPushButton(caption, central);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setMinimumHeight(38);
        button->setMinimumWidth(200);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        button->setToolTip(tip);
        return button;
    };
    connectButton = makeToggle(QStringLiteral("connectButton"), tr("Connect"),
                               tr("Start streaming to all checked servers. Click again to stop."));
    recordButton = makeToggle(QStringLiteral("recordButton"), tr("Record"),
                              tr("Record to disk, separate from streaming. Click again to stop."));
    buttons->addWidget(connectButton);
    buttons->addWidget(recordButton);
    top->addLayout(buttons);
    meter = new VuMeterWidget(central);
    meter->setToolTip(tr("Input level, before processing. Aim for peaks around -6 dB."));
    meter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    top->addWidget(meter, 1);
    layout->addLayout(top);

    splitter = makeGripSplitter(Qt::Vertical, central);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(9);

    serverList = new QTreeWidget(splitter);
    serverList->setAccessibleName(tr("Servers"));
    serverList->setMinimumHeight(48);
    serverList->setHeaderLabels({tr("Servers"), tr("Status"), tr("Sent"), tr("Format"), tr("AGC")});
    QFont bold = serverList->headerItem()->font(0);
    bold.setWeight(QFont::Bold);
    serverList->headerItem()->setFont(0, bold);
    serverList->headerItem()->setToolTip(0, tr("Checked servers go on air when you click Connect"));
    serverList->headerItem()->setToolTip(
        4,
        tr("AGC (sound processing) for this server, on or off. Works live, also while on air. Set it up in "
           "Settings > Sound."));
    serverList->setRootIsDecorated(false);
    serverList->setUniformRowHeights(true);
    serverList->setSelectionMode(QAbstractItemView::NoSelection);
    QHeaderView* header = serverList->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int column = 2; column <= 4; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    auto* lower = new QWidget(splitter);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(6);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    coverLabel = new QLabel(lower);
    coverLabel->setFixedSize(44, 44);
    coverLabel->setAlignment(Qt::AlignCenter);
    coverLabel->setAccessibleName(tr("Cover"));
    grid->addWidget(coverLabel, 0, 0, 2, 1);
    titleEdit = new QLineEdit(lower);
    titleEdit->setPlaceholderText(tr("Now playing: Artist - Title, then press Enter"));
    titleEdit->setAccessibleName(tr("Current title"));
    titleEdit->setToolTip(tr(
        "Shown in your listeners' players. Can also come from a file or a media player: Settings > Titles."));
    grid->addWidget(titleEdit, 0, 1);
    auto* sendButton = new QPushButton(tr("Send"), lower);
    grid->addWidget(sendButton, 0, 2);
    nowPlayingLabel = new QLabel(lower);
    nowPlayingLabel->setTextFormat(Qt::RichText);
    nowPlayingLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nowPlayingLabel->setAccessibleName(tr("Now playing"));
    grid->addWidget(nowPlayingLabel, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    lowerLayout->addLayout(grid);
    showNowPlaying(StreamMetadata{});

    recordingLine = new QLabel(lower);
    recordingLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    recordingLine->hide();
    lowerLayout->addWidget(recordingLine);

    logView = new LogView(lower);
    logView->setMaximumBlockCount(5000);
    logView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    logView->setAccessibleName(tr("Log"));
    logView->setMinimumHeight(50);
    lowerLayout->addWidget(logView, 1);

    splitter->addWidget(serverList);
    splitter->addWidget(lower);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({92, 300});
    splitter->handle(1)->setToolTip(tr("Drag to make the server list or the log taller"));
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    statusLabel = new QLabel(tr("Not connected"), this);
    updateLinkLabel = new QLabel(this);
    updateLinkLabel->setTextFormat(Qt::RichText);
    updateLinkLabel->setOpenExternalLinks(false);
    updateLinkLabel->hide();
    versionLabel = new QLabel(tr("v%1").arg(QString::fromLatin1(kVersion)), this);
    versionLabel->setToolTip(tr("Quillonwave version"));
    statusBar()->addPermanentWidget(statusLabel);
    statusBar()->addPermanentWidget(updateLinkLabel);
    statusBar()->addPermanentWidget(versionLabel);

    connect(connectButton, &QPushButton::toggled, this, &MainWindow::onConnectToggled);
    connect(recordButton, &QPushButton::toggled, this, &MainWindow::onRecordToggled);
    connect(serverList, &QTreeWidget::itemChanged, this, &MainWindow::onServerItemChanged);
    connect(sendButton, &QPushButton::clicked, this, &MainWindow::onUpdateTitle);
    connect(titleEdit, &QLineEdit::returnPressed, this, &MainWindow::onUpdateTitle);
    connect(updateLinkLabel, &QLabel::linkActivated, this, &MainWindow::onUpdateLinkActivated);
}

void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* settings = file->addAction(tr("&Settings..."), this, &MainWindow::onSettings);
    settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    file->addAction(tr("&Import..."), this, &MainWindow::onImport);
    file->addSeparator();
    file->addAction(tr("&Exit"), this, [this] {
        exitConfirmed = true;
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
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    tray = new QSystemTrayIcon(this);
    auto* menu = new QMenu(this);
    menu->addAction(tr("Show"), this, [this] {
        showNormal();
        activateWindow();
    });
    menu->addSeparator();
    trayConnect = menu->addAction(tr("Connect"));
    trayConnect->setCheckable(true);
    trayRecord = menu->addAction(tr("Record"));
    trayRecord->setCheckable(true);
    menu->addSeparator();
    menu->addAction(tr("Exit"), this, [this] {
        exitConfirmed = true;
        close();
    });
    connect(trayConnect, &QAction::triggered, this,
            [this](bool checked) { connectButton->setChecked(checked); });
    connect(trayRecord, &QAction::triggered, this,
            [this](bool checked) { recordButton->setChecked(checked); });
    tray->setContextMenu(menu);
    tray->setToolTip(QStringLiteral("Quillonwave"));
    tray->setIcon(stateIcon(false, false));
    connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (shuttingDown) return;  // the window is gone for good; only the outputs still stop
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
    tray->show();
}

TrayReaction trayReaction(QSystemTrayIcon::ActivationReason reason, bool hiddenOrMinimised)
{
    if (reason == QSystemTrayIcon::DoubleClick) return TrayReaction::Show;
    if (reason != QSystemTrayIcon::Trigger) return TrayReaction::Nothing;
    return hiddenOrMinimised ? TrayReaction::Show : TrayReaction::Hide;
}

void MainWindow::startTimers()
{
    const auto repeating = [this](int intervalMs, void (MainWindow::*slot)()) {
        auto* timer = new QTimer(this);
        timer->setInterval(intervalMs);
        connect(timer, &QTimer::timeout, this, slot);
        return timer;
    };
    meterTimer = repeating(kMeterIntervalMs, &MainWindow::updateMeters);
    meterTimer->start();
    statsTimer = repeating(kStatsIntervalMs, &MainWindow::updateStats);
    statsTimer->start();
    titlePollTimer = repeating(kTitlePollIntervalMs, &MainWindow::pollTitleSource);
    rebuildTitleSource();
    scheduleTimer = repeating(kScheduleIntervalMs, &MainWindow::checkSchedule);
    scheduleTimer->start();
    QTimer::singleShot(0, this, &MainWindow::checkSchedule);
    updateButtons();
    QTimer::singleShot(kAutoConnectDelayMs, this, &MainWindow::autoConnect);
    dailyTimer = repeating(kDailyIntervalMs, &MainWindow::checkForUpdatesInBackground);
    dailyTimer->start();
    showUpdateLink();
    QTimer::singleShot(kFirstUpdateCheckDelayMs, this, &MainWindow::checkForUpdatesInBackground);
    QTimer::singleShot(kCrashNoticeDelayMs, this, &MainWindow::reportPreviousCrash);
    QTimer::singleShot(kWhatsNewDelayMs, this, &MainWindow::showWhatsNewOnce);
}

void MainWindow::applyHotkeys()
{
    if (!hotkeys) {
        hotkeys = new GlobalHotkeys(this);
        connect(hotkeys, &GlobalHotkeys::activated, this, &MainWindow::onHotkey);
    }
    hotkeys->unregisterAll();
    const std::pair<int, const std::string*> keys[] = {{1, &config.hotkeys.connect},
                                                       {2, &config.hotkeys.record}};
    for (const auto& [id, text] : keys) {
        QString error;
        const QKeySequence sequence =
            QKeySequence::fromString(QString::fromStdString(*text), QKeySequence::PortableText);
        if (hotkeys->registerHotkey(id, sequence, error)) continue;
        log([id, error] {
            return tr("Hotkey for %1 not available: %2").arg(id == 1 ? tr("Connect") : tr("Record"), error);
        });
    }
}

void MainWindow::refreshServerList()
{
    const bool blocked = serverList->blockSignals(true);
    serverList->clear();
    for (const ServerProfile& server : config.servers) {
        auto* item = new QTreeWidgetItem(serverList);
        const QString id = QString::fromStdString(server.id);
        item->setText(0, QString::fromStdString(server.name));
        item->setToolTip(0, QString::fromStdString(server.url));
        item->setData(0, Qt::UserRole, id);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(0, server.enabled ? Qt::Checked : Qt::Unchecked);
        item->setText(1, statusTexts.value(id, tr("Not connected")));
        item->setText(2, QStringLiteral("\u2014"));
        item->setText(3, QString::fromStdString(server.format + " " + formatBitrate(server.bitrateKbps)));
        item->setCheckState(4, server.agcEnabled ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(4, server.useDefaultProcessing ? tr("Default AGC") : tr("Own AGC for this server"));
    }
    if (config.servers.empty()) {
        auto* item = new QTreeWidgetItem(serverList);
        item->setText(0, tr("No server yet: click Connect or Settings to add one"));
        item->setFlags(Qt::NoItemFlags);
        item->setFirstColumnSpanned(true);
    }
    serverList->blockSignals(blocked);
}

QTreeWidgetItem* MainWindow::findServerItem(const QString& id)
{
    for (int i = 0; i < serverList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = serverList->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toString() == id && !id.isEmpty()) return item;
    }
    return nullptr;
}

void MainWindow::updateTrayState()
{
    if (connectButton) updateButtons();
    const bool streaming = session->isStreaming();
    const bool recording = session->isRecording();
    const QIcon icon = stateIcon(streaming, recording);
    setWindowIcon(icon);
    if (!tray) return;
    tray->setIcon(icon);
    QString tip = QStringLiteral("Quillonwave");
    if (streaming) tip += tr(" \u2014 streaming");
    if (recording) tip += tr(" \u2014 record");
    tray->setToolTip(tip);
}

bool MainWindow::saveConfig(QString* failure)
{
    if (keepBrokenSettings) {
        log([] { return tr("Settings not saved: the existing settings file could not be read."); });
        return true;
    }
    QString error;
    if (ConfigStore::save(settingsPath, config, error)) return true;
    log([error] { return tr("Settings not saved: %1").arg(error); });
    if (failure) *failure = error;
    return false;
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && isMinimized() && tray && config.minimizeToTray)
        QTimer::singleShot(0, this, &QWidget::hide);
    QMainWindow::changeEvent(event);
}

QIcon stateIcon(bool streaming, bool recording)
{
    initMainWindowResources();
    QIcon icon;
    for (const int s : {16, 20, 24, 32, 48, 64}) {
        QPixmap pixmap(s, s);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage picture(QStringLiteral(":/app-%1.png").arg(s));
        if (!picture.isNull()) painter.drawImage(QRectF(0, 0, s, s), picture);
        if (streaming || recording) {
            const double d = 0.46 * s;
            const QRectF dot = QRectF(s - d, s - d, d, d).adjusted(0.5, 0.5, -0.5, -0.5);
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
