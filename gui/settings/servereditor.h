#pragma once

#include "config/serverprofile.h"
#include "config/videosettings.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace kestrelux::gui {

class BitrateBox;

// The form of one server on the Servers page. It adapts itself to the server type, format and address
// while the user works, and touches no configuration: the page loads a server into it and reads it
// back. Secrets only pass through: typed ones leave through the edit hooks. GUI thread only.
class ServerEditor : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    // How the form reaches the page; every reaction runs on a user's action only.
    struct Hooks {
        // The Station page's listeners.txt is on and has a folder.
        std::function<bool()> listenerFileUsable;
        std::function<void(const QString&)> nameEdited;
        // Typed, or part of a pasted address.
        std::function<void(const QString&)> passwordEdited;
        std::function<void(const QString&)> streamKeyEdited;
        std::function<void()> soundSetupRequested;
        std::function<void()> videoSetupRequested;
        std::function<void()> testRequested;
    };
    // What the secret fields show for the loaded server.
    struct Secrets {
        bool passwordStored = false;
        bool streamKeyStored = false;
        QString password;   // typed earlier in this dialog
        QString streamKey;  // typed earlier in this dialog
    };

    // The address fields of both kinds as the user left them: the kind the server's type hides is not
    // stored, but comes back when the user changes the type back.
    struct Address {
        QString host;
        int port = 0;
        QString mount;
        QString user;
        QString rtmpAddress;
    };

    ServerEditor(const QString& twitchClientId, Hooks hooks, QWidget* parent = nullptr);

    // Fills the form from the server; without one the form shows a default server and is disabled.
    // Never opens a per-server dialog and never rewrites the mount. typed: the fields as the user last
    // left them for this server, for the kind of address its type does not store.
    void load(const ServerProfile* server, const Secrets& secrets, const Address* typed = nullptr);
    Address address() const;
    // Writes the form into the server. defaultVideo: what the server's own video starts from when the
    // user gave up the default one here.
    void readInto(ServerProfile& server, const VideoSettings& defaultVideo) const;

    // A new server: port 8000, mount /live.mp3, the host field focused.
    void prepareNewServer();

    QString nameText() const;
    ServerType serverType() const;
    QString rtmpAddress() const;      // trimmed
    QString stationNameText() const;  // trimmed
    bool sendVideoChecked() const;
    QString twitchClientId() const;  // trimmed
    // Empty when the field was not edited since the dialog opened; else trimmed.
    QString editedTwitchClientSecret() const;
    QString editedYouTubeApiKey() const;

    // After a per-server dialog was accepted.
    void giveUpDefaultProcessing();
    void giveUpDefaultVideo();
    // After "Video for ..." was cancelled while the server still uses the default video.
    void restoreDefaultVideo();

    void setTestRunning();
    // colour: a style-sheet colour, empty for none.
    void showTestResult(const QString& text, const QString& colour, const QString& toolTip);
    // The test ended while another server is shown: the button works again, the label stays as it is.
    void endTestUnseen();
    void clearTestResult();

    // Rules that also run on outside changes: the listeners.txt setting, the video dialog.
    void updateStatsRows();
    void updateVideoControls();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMainForm(const QString& twitchClientId);
    void buildMoreOptions();
    void connectReactions();

    void applyServerType(bool byUser);
    void chooseRowWrapping();
    // The wrapped labels of the form (the encryption hint and the test result) take the height their
    // width needs; the form does not ask them for it.
    void fitTestResult();
    // Scrolls the page so that the test's button and whole answer are in view.
    void revealTestResult();
    void onFormatChanged();
    void updateBitrateChoices();
    void fillSampleRates(int rate);
    void onHostEdited(const QString& text);
    void splitHostAddress();
    QString format() const;

    Hooks m_hooks;
    bool m_statsChoiceTouched = false;
    bool m_listenerFileChoice = true;
    bool m_twitchSecretEdited = false;
    bool m_youTubeKeyEdited = false;
    QString m_hostBefore;             // the host text before the last user edit
    bool m_revealTestResult = false;  // scroll the result into view once it has its height

    QLabel* m_help = nullptr;
    QFormLayout* m_form = nullptr;
    QFormLayout* m_moreForm = nullptr;
    QWidget* m_more = nullptr;
    QToolButton* m_moreButton = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QWidget* m_hostRow = nullptr;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_mount = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_tls = nullptr;
    QLabel* m_tlsHint = nullptr;
    QWidget* m_rtmpRow = nullptr;
    QLineEdit* m_rtmpAddress = nullptr;
    QLineEdit* m_streamKey = nullptr;
    QComboBox* m_format = nullptr;
    BitrateBox* m_bitrate = nullptr;
    QWidget* m_rateRow = nullptr;
    QComboBox* m_sampleRate = nullptr;
    QComboBox* m_channels = nullptr;
    QWidget* m_soundRow = nullptr;
    QCheckBox* m_useDefaultProcessing = nullptr;
    QPushButton* m_soundSetup = nullptr;
    QWidget* m_videoRow = nullptr;
    QCheckBox* m_sendVideo = nullptr;
    QCheckBox* m_useDefaultVideo = nullptr;
    QPushButton* m_videoSetup = nullptr;
    QCheckBox* m_sendTitles = nullptr;
    QCheckBox* m_sendCover = nullptr;
    QComboBox* m_statsService = nullptr;
    QLineEdit* m_mixcloudName = nullptr;
    QLineEdit* m_twitchChannel = nullptr;
    QLineEdit* m_youTubeChannel = nullptr;
    QCheckBox* m_countsForListenerFile = nullptr;
    QLineEdit* m_twitchClientId = nullptr;
    QLineEdit* m_twitchClientSecret = nullptr;
    QLineEdit* m_youTubeApiKey = nullptr;
    QCheckBox* m_autoConnect = nullptr;
    QWidget* m_testRow = nullptr;
    QPushButton* m_test = nullptr;
    QLabel* m_testResult = nullptr;
    QLineEdit* m_stationName = nullptr;
    QLineEdit* m_genre = nullptr;
    QLineEdit* m_description = nullptr;
    QLineEdit* m_website = nullptr;
    QCheckBox* m_isPublic = nullptr;
    QCheckBox* m_variableBitrate = nullptr;
    QSpinBox* m_streamId = nullptr;
};

}  // namespace kestrelux::gui
