#pragma once

#include "config/appconfig.h"
#include "gui/settings/devicechoice.h"
#include "metadata/listenerhistory.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

#include <string>
#include <vector>

class QDialogButtonBox;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;

namespace kestrelux::gui {

class ProgramPage;
class RecordingPage;
class SchedulePage;
class ServersPage;
class SettingsPage;
class SoundPage;
class StationPage;
class TitlesPage;
class VideoPage;

// The one window in which every setting is edited, on a working copy of the configuration. It never
// writes config.json or the credential store: after it was accepted, the caller reads the edited copy
// and the typed secrets back. Each page is a class of its own; the dialog frames them, checks on OK and
// collects the results. GUI thread only.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    SettingsDialog(const AppConfig& config, const QList<DeviceChoice>& devices, QWidget* parent = nullptr);
    ~SettingsDialog() override;
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    // A copy of the working configuration with every page read back; may be called more than once.
    AppConfig editedConfig() const;
    // Texts typed into a server's password or stream key field, by server id.
    const QHash<QString, QString>& editedPasswords() const;
    const QHash<QString, QString>& editedStreamKeys() const;
    // Duplicated servers: copy id to the id whose stored secrets the copy takes.
    const QHash<QString, QString>& duplicatedServers() const;
    // Empty when the field was not edited.
    QString editedTuneInPartnerKey() const;
    QString editedTwitchClientSecret() const;
    QString editedYouTubeApiKey() const;
    bool autostartChecked() const;

    // Opens on the page of that object name ("processing" is the Sound page); an unknown name, or a
    // name in another letter case, changes nothing.
    void showPage(const QString& name);

    // The Station page's fields as they would be saved.
    StationDetails editedStation() const;
    // Hands the Station page's name, slogan and logo to the Video page's editor as its defaults.
    void updateVideoStationDefaults();

public slots:
    void accept() override;

private:
    StationPage* buildStationTab();
    SoundPage* buildSoundTab(const QList<DeviceChoice>& devices);
    ServersPage* buildServersTab();
    TitlesPage* buildTitlesTab();
    VideoPage* buildVideoTab();
    RecordingPage* buildRecordingTab();
    SchedulePage* buildScheduleTab();
    ProgramPage* buildProgramTab();
    void addPage(QWidget* page, const QString& objectName, const QString& listText, bool scrolled);

    // "Listener history...": the history file beside config.json, read now, shown over this dialog.
    void openListenerHistory();
    void showListenerHistory(std::vector<ListenerHistoryRow> rows, std::string path);

    // Every page read back, with the values that the pages show otherwise than stored.
    AppConfig readPages() const;

    const AppConfig m_stored;
    AppConfig m_working;
    AppConfig m_shown;  // the pages read back before the user did anything

    QListWidget* m_navigation = nullptr;
    QStackedWidget* m_stack = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    StationPage* m_station = nullptr;
    SoundPage* m_sound = nullptr;
    ServersPage* m_servers = nullptr;
    TitlesPage* m_titles = nullptr;
    VideoPage* m_video = nullptr;
    RecordingPage* m_recording = nullptr;
    SchedulePage* m_schedule = nullptr;
    ProgramPage* m_program = nullptr;
};

// Whether taking new station details over into the servers would change any of them: a detail that
// changed and that at least one server holds differently. The logo takes no part.
bool stationChangeAffectsServers(const std::vector<ServerProfile>& servers, const StationDetails& before,
                                 const StationDetails& after);

}  // namespace kestrelux::gui
