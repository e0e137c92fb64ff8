#pragma once

#include "config/processingsettings.h"
#include "config/stationdetails.h"
#include "config/videosettings.h"
#include "gui/common/oneoffthreads.h"
#include "gui/settings/servereditor.h"
#include "gui/settings/settingspage.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QBoxLayout;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kestrelux::gui {

// The configured servers: a list, the form of the selected one (ServerEditor), adding, duplicating and
// deleting, the per-server sound and video dialogs and the connection test. It edits the dialog's
// working configuration in place and keeps typed secrets by server id until the caller stores them.
// GUI thread only.
class ServersPage final : public SettingsPage {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    // What the page needs of the other pages, asked when it is needed.
    struct Hooks {
        std::function<StationDetails()> station;  // as the Station page would save it
        std::function<bool()> listenerFileUsable;
        std::function<ProcessingSettings()> defaultProcessing;  // shown on the Sound page
        std::function<VideoSettings()> defaultVideo;            // shown on the Video page
    };

    // working must outlive the page.
    ServersPage(AppConfig& working, Hooks hooks, QWidget* parent = nullptr);
    ~ServersPage() override;
    ServersPage(const ServersPage&) = delete;
    ServersPage& operator=(const ServersPage&) = delete;

    // Fills the list and selects the active server; adds a first server to an empty configuration.
    void fillList();
    // The form into the current server of config, and the current server as the active one, and the
    // Twitch client id.
    void writeTo(AppConfig& config) const override;
    // The form into the current server of config only. asShown: every value as the form shows it, also
    // an address the form shows otherwise than it is stored.
    void readCurrentServer(AppConfig& config, bool asShown = false) const;
    // Shows the current server of the working configuration again.
    void reloadCurrentServer();
    // The Station page's listeners.txt setting changed.
    void updateListenerFileCheck();

    const std::string& currentServerId() const { return m_currentServerId; }
    // Passwords and stream keys typed since the dialog opened, by server id; possibly empty texts.
    const QHash<QString, QString>& editedPasswords() const { return m_editedPasswords; }
    const QHash<QString, QString>& editedStreamKeys() const { return m_editedStreamKeys; }
    // Duplicated servers: copy id to the id whose stored password and stream key the copy takes.
    const QHash<QString, QString>& copiedFrom() const { return m_copiedFrom; }
    // The service secrets typed since the dialog opened (trimmed); empty when not edited.
    QString editedTwitchClientSecret() const;
    QString editedYouTubeApiKey() const;

    ServerEditor* editor() const { return m_editor; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list's buttons stand in a row, or one above the other when the row would make the page wider
    // than the room it has (its scroll area never scrolls sideways).
    void arrangeListButtons(int availableWidth);

    void addServerItem(const ServerProfile& server);
    void selectServer(const std::string& id);
    void loadServer(const std::string& id);
    void onCurrentServerChanged(QListWidgetItem* current);
    void onAddServer();
    void onDuplicateServer();
    void onDeleteServer();
    void editServerSound();
    void editServerVideo();
    void onTestConnection();
    void updateListButtons();

    AppConfig& m_working;
    Hooks m_hooks;
    std::string m_currentServerId;
    QHash<QString, QString> m_editedPasswords;
    QHash<QString, QString> m_editedStreamKeys;
    QHash<QString, QString> m_copiedFrom;
    QHash<QString, ServerEditor::Address> m_typedAddresses;  // by server id
    // Each server the form has shown: as it was then, and as the form read it back before the user
    // changed anything. A per-server dialog's result counts as stored.
    struct Shown {
        ServerProfile stored;
        ServerProfile form;
    };
    Shown* shownServer(const std::string& id);
    std::vector<Shown> m_shownServers;

    QListWidget* m_list = nullptr;
    QBoxLayout* m_buttonRow = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_duplicate = nullptr;
    QPushButton* m_delete = nullptr;
    ServerEditor* m_editor = nullptr;
    // Connection tests under way; given up and joined when the page goes with its dialog.
    OneOffThreads m_tests;
};

}  // namespace kestrelux::gui
