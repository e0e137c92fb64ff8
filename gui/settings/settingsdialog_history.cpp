// "Listener history...": the chart of the listener history comes with the listener history dialog.
#include "gui/settings/settingsdialog.h"

namespace kestrelux::gui {

void SettingsDialog::showListenerHistory(std::vector<ListenerHistoryRow>, std::string) {}

}  // namespace kestrelux::gui
