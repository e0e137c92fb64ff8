#include "gui/settings/serverspage.h"

namespace kestrelux::gui {

ServersPage::ServersPage(const AppConfig&, QWidget* parent) : SettingsPage(parent) {}

void ServersPage::writeTo(AppConfig&) const {}

QString ServersPage::editedTwitchClientSecret() const
{
    return {};
}

QString ServersPage::editedYouTubeApiKey() const
{
    return {};
}

}  // namespace kestrelux::gui
