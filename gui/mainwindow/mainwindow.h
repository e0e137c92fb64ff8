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
    };

    explicit MainWindow(QWidget* parent = nullptr, Services services = {});
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // One line in the log view; the callable builds the translated text and is called again, without
    // translation, for the debug log.
    void log(std::function<QString()> text);
    void refreshServerList();
    void updateTrayState();
    // False with the reason when config.json could not be written; true also when writing it is held
    // back on purpose (an unreadable file that must not be overwritten).
    bool saveConfig(QString* failure = nullptr);
    // The system ends the program (a quit signal): the shutdown of File > Exit, and no box waits.
    void exitOnSignal(const QString& signalName);

    void handleSessionStatus(const QString& name, StreamStatus status, const Message& message);
    void updateStatusLabel();
    void updateButtons();
    QString serverName(const QString& id) const;

    bool streamConfigFor(const ServerProfile& profile, StreamOutput::Config& config,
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
    bool hasShutDown() const { return shutDownDone; }

    // For tests and the start-up: what the window holds.
    const AppConfig& configuration() const { return config; }
    StreamSession& streamSession() { return *session; }
    QSystemTrayIcon* trayIcon() const { return tray; }
    QAction* trayConnectAction() const { return trayConnect; }
    QAction* trayRecordAction() const { return trayRecord; }
    const QString& configPath() const { return settingsPath; }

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
    QImage cachedImage(const std::string& path);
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

    Services services;

    AppConfig config;
    QString settingsPath;
    QString brokenSettingsCopy;
    bool keepBrokenSettings = false;
    bool migratedFromLegacy = false;
    std::string listenerHistoryPath;
    std::unique_ptr<StreamSession> session;

    QPushButton* connectButton = nullptr;
    QPushButton* recordButton = nullptr;
    VuMeterWidget* meter = nullptr;
    QSplitter* splitter = nullptr;
    QTreeWidget* serverList = nullptr;
    QLabel* coverLabel = nullptr;
    QLineEdit* titleEdit = nullptr;
    QLabel* nowPlayingLabel = nullptr;
    QLabel* recordingLine = nullptr;
    LogView* logView = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* updateLinkLabel = nullptr;
    QLabel* versionLabel = nullptr;

    QSystemTrayIcon* tray = nullptr;
    QAction* trayConnect = nullptr;
    QAction* trayRecord = nullptr;

    QTimer* meterTimer = nullptr;
    QTimer* statsTimer = nullptr;
    QTimer* titlePollTimer = nullptr;
    QTimer* scheduleTimer = nullptr;
    QTimer* dailyTimer = nullptr;

    GlobalHotkeys* hotkeys = nullptr;

    QHash<QString, QString> statusTexts;
    QSet<QString> failedServers;
    QList<QString> silenceWaitList;
    bool resumingAfterSilence = false;
    std::map<std::string, std::unique_ptr<VideoStreamer>> videoStreamers;
    QHash<QString, QImage> imageCache;
    StreamMetadata currentTitle;
    Tracklist tracklist;
    QString coverTempPath;
    QElapsedTimer recordingClock;

    bool exitConfirmed = false;
    bool unattendedExit = false;  // the system ends the program: no box may wait for an answer
    bool shuttingDown = false;
    bool shutDownDone = false;
    QTimer* shutDownTimer = nullptr;
    QElapsedTimer shutDownClock;
    bool deviceWarningShown = false;
    bool tracklistPending = false;
    bool recordStartedBySchedule = false;
    bool streamStartedBySchedule = false;
    bool scheduleRecordActive = false;
    bool scheduleStreamActive = false;
    bool updateCheckRunning = false;
    bool updateDownloadRunning = false;
    bool tuneInLastOk = false;
    // Sends run side by side; an answer that comes after a newer send's is old news.
    uint64_t tuneInSends = 0;
    uint64_t tuneInNewestAnswered = 0;

    std::unique_ptr<metadata::ITitleSource> titleSource;
    std::unique_ptr<metadata::TitleSettler> titleSettler;
    bool tracklistOpen = false;  // a broadcast's list runs and has not been exported
    int coverRequest = 0;
    static constexpr unsigned long long silenceDisconnectSeconds = 30;
    bool deadAirWarned = false;
    int64_t lastHistoryWriteMs = 0;
    std::string listenerFileDir;
    int listenerFileSum = -1;
    int64_t listenerFileWriteMs = 0;
    QString listenerFileError;
    QHash<QString, QString> lastListenerNotes;
    int statsTicks = 0;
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

// The engine's processing parameters for the configuration's processing settings.
ProcessingParams toProcessingParams(const ProcessingSettings& settings);

// Encoder format code of a configuration format name: "opus" 1, "vorbis" 2, "flac" 3, "aac" 4, else 0.
int encoderFormatCode(const std::string& format);

}  // namespace kestrelux::gui
