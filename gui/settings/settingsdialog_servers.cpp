// The frame's calls into the Servers page: the server list, the form of the current server and the
// per-server listeners.txt check box. They do nothing until that page has its list and form; until
// then no server is current, so the frame never reads a form back.
#include "gui/settings/settingsdialog.h"

namespace kestrelux::gui {

void SettingsDialog::fillServerList() {}

void SettingsDialog::readServerForm(AppConfig&) const {}

void SettingsDialog::loadServer() {}

void SettingsDialog::updateListenerFileCheck() {}

}  // namespace kestrelux::gui
