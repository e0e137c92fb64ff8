#pragma once

#include "config/appconfig.h"
#include "engine/audioinput.h"
#include "engine/message.h"
#include "engine/processingparams.h"
#include "engine/recorder.h"
#include "engine/streammetadata.h"
#include "engine/streamsession.h"
#include "engine/streamstatus.h"
#include "engine/videopicture.h"
#include "engine/videostreamer.h"
#include "gui/common/ask.h"
#include "gui/common/oneoffthreads.h"
#include "gui/mainwindow/deadairguard.h"
#include "gui/mainwindow/listenerbook.h"
#include "gui/mainwindow/scheduledriver.h"
#include "gui/mainwindow/updateoffer.h"
#include "import/settingsfile.h"
#include "metadata/ititlesource.h"
#include "metadata/titlesettler.h"
#include "metadata/tracklist.h"
#include "output/streamoutput.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QString>
#include <QSystemTrayIcon>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrelux {
class ICredentialStore;
}

namespace kestrelux::gui {

// The Connect and Record buttons are at least this wide.
inline constexpr int kToggleMinimumWidth = 200;

class GlobalHotkeys;
class LogView;
class SettingsDialog;
class VuMeterWidget;
struct UpdateCheckResult;
struct UpdateInfo;

// The program's one top-level window and the controller of the running program: it owns the
// configuration and the streaming session, and its Connect and Record buttons are the only places
// from which streams and recordings start. GUI thread only; engine threads reach it by queued calls.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Reads a settings file's bytes on a thread of its own, giving up soon once cancelled; that thread
    // may outlive the window and the program's translators, so it touches only what it holds and words
    // nothing: the window recognises the bytes and words a refusal.
    using ImportReader =
        std::function<SettingsImport::FileContents(const QString& path, const Cancellation& cancellation)>;

    // What the window takes from its surroundings; each empty member means the real thing. Tests put
    // in a clock of their own here.
    struct Services {
        // The local date and time the schedule reads.
        std::function<QDateTime()> now;
        // The sound devices to choose from.
        std::function<std::vector<AudioDevice>()> listDevices;
        // config.json; empty: the per-user configuration folder's.
        QString settingsPath;
        // The steady clock that settles titles, times the tracklist and spaces the statistics files.
        std::function<std::chrono::steady_clock::time_point()> steadyNow;
        // The capture input of each session start; empty: the sound device.
        std::function<std::unique_ptr<IAudioInput>()> makeAudioInput;
        // Where TuneIn is reached (host and port); empty: TuneIn itself.
        std::optional<std::pair<std::string, uint16_t>> tuneInServer;
        // The what's-new file; empty: the one beside the program.
        QString whatsNewPath;
        // What a restart starts; empty: this program's own file.
        QString restartProgram;
        // Where the settings dialog's secrets go; empty: the process's credential store.
        std::optional<std::reference_wrapper<ICredentialStore>> credentials;
        // Reads the settings file of File > Import; empty: the file itself.
        ImportReader readImport;
        // The connection of each stream output to its server; empty: the one its server type needs.
        StreamOutput::SinkFactory makeSink;
    };

    explicit MainWindow(QWidget* parent = nullptr, Services services = {});
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // One line in the log view; the callable builds the translated text and is called again, without
    // translation, for the debug log.
    void log(std::function<QString()> text);
    void refreshServerList();
    void fitServerColumns();
    void updateTrayState();
    // False with the reason when config.json could not be written; true also when writing it is held
    // back on purpose (an unreadable file that must not be overwritten).
    bool saveConfig(QString* failure = nullptr);
    // The system ends the program (a quit signal): the shutdown of File > Exit, and no box waits.
    void exitOnSignal(const QString& signalName);

    void handleSessionStatus(const QString& name, StreamStatus status, const Message& message);
    void updateStatusLabel(const QString& suffix = QString());
    void updateButtons();
    QString serverName(const QString& id) const;

    bool streamConfigFor(const ServerProfile& profile, StreamOutput::Config& out,
                         std::function<QString()>& error) const;
    bool startServer(const ServerProfile& profile);
    Recorder::Config recorderConfig() const;
    void stopCaptureIfIdle();
    void stopVideo(const std::string& id);
    QTreeWidgetItem* findServerItem(const QString& id);
    void setServerRowStatus(const QString& id, const QString& text);

    bool ensureCapture();
    AudioDevice selectedDevice() const;
    void setButtonChecked(QAbstractButton* button, bool checked);

    // The one way the program ends (closing the window after its question, Exit, a termination
    // signal): saves, stops everything in order and ends the event loop. Returns at once; the
    // outputs' stops finish while the event loop runs. A second call does nothing.
    void shutDown();
    bool isShuttingDown() const { return m_shuttingDown; }
    bool hasShutDown() const { return m_shutDownDone; }

    // For tests and the start-up: what the window holds.
    const AppConfig& configuration() const { return m_config; }
    StreamSession& streamSession() { return *m_session; }
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QAction* trayConnectAction() const { return m_trayConnect; }
    QAction* trayRecordAction() const { return m_trayRecord; }
    const QString& configPath() const { return m_settingsPath; }

signals:
    // The shutdown has begun; the window never shows again.
    void shutDownBegun();

public slots:
    void onConnectToggled(bool checked);
    void onRecordToggled(bool checked);
    void onServerItemChanged(QTreeWidgetItem* item, int column);
    void onSettings();
    void onImport();
    void checkForUpdatesInBackground();
    void onCheckForUpdates();
    void reportPreviousCrash();
    void showWhatsNewOnce();
    void autoConnect();
    void onAbout();
    void onUpdateTitle();
    void pollTitleSource();
    void checkSchedule();
    void onHotkey(int id);
    void updateMeters();
    void updateStats();
    void writeListenerFile(const QHash<QString, StreamOutput::Stats>& running);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadConfiguration();
    void migrateCredentials();
    void buildCentralWidget();
    void buildMenus();
    void buildTray();
    void startTimers();
    void applyHotkeys();
    void showBalloon(const QString& text, bool warning);
    // Names the debug log's file once it is really written there, else why it is not.
    void logDebugLogPlace(bool switchedOn);
    // File > Exit without any question or box, for when nobody may be there to answer: dialogs open
    // now are closed first, so that the shutdown runs in the main event loop.
    void exitUnattended();
    // The save of closing; a failure offers to try again, unless the exit is unattended.
    void saveConfigAtExit();
    std::optional<std::string> credential(const std::string& target) const;
    ICredentialStore& credentials() const;
    // Stores the secrets of an accepted settings dialog; one line per secret the store refused.
    QStringList storeSettingsSecrets(const SettingsDialog& dialog, const AppConfig& after);
    // The box that names them; true: the user goes back to the dialog.
    bool askBackToSettings(const QStringList& refused);
    // The rest of shutDown, once the outputs are down or their bound is up.
    void finishShutDownWhenOutputsDown();
    void finishShutDown();
    QDateTime localNow() const;
    std::vector<AudioDevice> audioDevices() const;

    void rebuildTitleSource();
    void showNowPlaying(const StreamMetadata& metadata);
    void restartTracklist();
    void exportTracklist();
    void startVideo(const ServerProfile& profile, unsigned videoBitrateKbps);
    // The update link of the status bar; filled with the update installation.
    void showUpdateLink();
    void onUpdateLinkActivated(const QString& link);

    // Titles, the now-playing panel, the video pictures and the statistics.
    void publishTitle(const QString& text);
    void showCover(const QImage& image, const QString& toolTip);
    void sendToTuneIn(const StreamMetadata& title);
    bool writeTracklistFile(const QString& path, const QByteArray& text, QString& error) const;
    void refreshVideoPictures();
    VideoPicture videoPictureFor(const ServerProfile& profile, const QImage& cover);
    // The background or logo once it is loaded; empty while it loads, and then the pictures are redrawn.
    QImage cachedImage(const std::string& path);
    // The paths may name other files now.
    void forgetVideoImages();
    void pauseForSilence(unsigned long long seconds);
    void resumeAfterSilence();
    void writeStatsLine(const StreamSession::Stats& stats);
    int64_t steadyNs() const;
    // Settings, import, updates and the restart.
    void openSettings(const QString& page);
    void runUpdateCheck(bool interactive);
    void showUpdateResult(const UpdateCheckResult& result, bool interactive);
    void installUpdate(const UpdateInfo& info);
    void offerRestart();

    Services m_services;

    AppConfig m_config;
    QString m_settingsPath;
    QString m_brokenSettingsCopy;
    bool m_keepBrokenSettings = false;
    bool m_migratedFromLegacy = false;
    std::string m_listenerHistoryPath;
    std::unique_ptr<StreamSession> m_session;
    DeadAirGuard m_deadAir;
    ScheduleDriver m_schedule;
    ListenerBook m_listenerBook;
    UpdateOffer m_updateOffer;

    QPushButton* m_connectButton = nullptr;
    QPushButton* m_recordButton = nullptr;
    VuMeterWidget* m_meter = nullptr;
    QSplitter* m_splitter = nullptr;
    QTreeWidget* m_serverList = nullptr;
    QLabel* m_coverLabel = nullptr;
    QLineEdit* m_titleEdit = nullptr;
    QPushButton* m_sendTitleButton = nullptr;
    QLabel* m_nowPlayingLabel = nullptr;
    QLabel* m_recordingLine = nullptr;
    LogView* m_logView = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_updateLinkLabel = nullptr;
    QLabel* m_versionLabel = nullptr;

    QSystemTrayIcon* m_tray = nullptr;
    QAction* m_trayConnect = nullptr;
    QAction* m_trayRecord = nullptr;

    QTimer* m_meterTimer = nullptr;
    QTimer* m_statsTimer = nullptr;
    QTimer* m_titlePollTimer = nullptr;
    QTimer* m_scheduleTimer = nullptr;
    QTimer* m_dailyTimer = nullptr;

    GlobalHotkeys* m_hotkeys = nullptr;

    QHash<QString, QString> m_statusTexts;
    // The name each server had when it started: its last reports may come after it was deleted.
    QHash<QString, QString> m_startedNames;
    QSet<QString> m_failedServers;
    std::map<std::string, std::unique_ptr<VideoStreamer>> m_videoStreamers;
    QHash<QString, QImage> m_imageCache;
    QSet<QString> m_imagesLoading;
    uint64_t m_imageGeneration = 0;  // a load begun before the cache was emptied is not taken
    // The current title's cover as the now-playing panel loaded it; empty until it has arrived.
    QImage m_videoCover;
    StreamMetadata m_currentTitle;
    Tracklist m_tracklist;
    QString m_coverTempPath;
    QElapsedTimer m_recordingClock;

    bool m_exitConfirmed = false;
    bool m_unattendedExit = false;  // the system ends the program: no box may wait for an answer
    bool m_shuttingDown = false;
    bool m_shutDownDone = false;
    QTimer* m_shutDownTimer = nullptr;
    QElapsedTimer m_shutDownClock;
    bool m_deviceWarningShown = false;
    bool m_tracklistPending = false;
    bool m_tuneInLastOk = false;
    // Sends run side by side; an answer that comes after a newer send's is old news.
    uint64_t m_tuneInSends = 0;
    uint64_t m_tuneInNewestAnswered = 0;

    // The update check, covers and TuneIn sends; the download runs apart, under its own cancellation.
    OneOffThreads m_threads;
    std::shared_ptr<Cancellation> m_download;

    std::unique_ptr<metadata::ITitleSource> m_titleSource;
    std::unique_ptr<metadata::TitleSettler> m_titleSettler;
    bool m_tracklistOpen = false;  // a broadcast's list runs and has not been exported
    int m_coverRequest = 0;
};

// What a click on the tray icon does: a single click shows a hidden or minimised window and hides a
// shown one; a double click only shows (its first click has already toggled).
enum class TrayReaction { Nothing, Show, Hide };
TrayReaction trayReaction(QSystemTrayIcon::ActivationReason reason, bool hiddenOrMinimised);

// Opens a file that ships beside the program with its default application, or says it is missing.
void openBundledFile(QWidget* parent, const QString& fileName);

// The window and tray icon: the program's picture with a green (streaming) or red (recording) dot.
QIcon stateIcon(bool streaming, bool recording);

// "999 B", "1.0 kB" ... "1000.0 TB", in steps of 1000 and the default locale's number format.
QString formatBytes(unsigned long long bytes);

}  // namespace kestrelux::gui
