// The frame's side of the Servers page: what the page asks of the other pages, and the typed secrets
// it keeps.
#include "gui/settings/settingsdialog.h"

#include "gui/settings/serverspage.h"
#include "gui/settings/soundpage.h"
#include "gui/settings/stationpage.h"
#include "gui/settings/videoeditor.h"
#include "gui/settings/videopage.h"

namespace kestrelux::gui {

ServersPage* SettingsDialog::buildServersTab()
{
    // The pages built after this one exist by the time the hooks run: only user actions call them.
    ServersPage::Hooks hooks;
    hooks.station = [this] { return m_station ? m_station->editedStation() : m_working.station; };
    hooks.listenerFileUsable = [this] { return m_station && m_station->listenerFileUsable(); };
    hooks.defaultProcessing = [this] {
        return m_sound ? m_sound->defaultProcessing() : m_working.processing;
    };
    hooks.defaultVideo = [this] { return m_video ? m_video->editor()->settings() : m_working.video; };
    return new ServersPage(m_working, std::move(hooks));
}

const QHash<QString, QString>& SettingsDialog::editedPasswords() const
{
    return m_servers->editedPasswords();
}

const QHash<QString, QString>& SettingsDialog::editedStreamKeys() const
{
    return m_servers->editedStreamKeys();
}

const QHash<QString, QString>& SettingsDialog::duplicatedServers() const
{
    return m_servers->copiedFrom();
}

}  // namespace kestrelux::gui
