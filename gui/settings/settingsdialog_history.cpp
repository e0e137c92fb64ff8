#include "gui/common/historydialog.h"
#include "gui/settings/settingsdialog.h"

namespace kestrelux::gui {

void SettingsDialog::showListenerHistory(std::vector<ListenerHistoryRow> rows, std::string path)
{
    // The file keeps server ids; the legend shows the names as they stand in this dialog.
    HistoryDialog::ServerNames names;
    for (const ServerProfile& server : m_working.servers)
        names[server.id] = server.name;
    HistoryDialog history(std::move(rows), std::move(path), this, std::move(names));
    history.exec();
}

}  // namespace kestrelux::gui
