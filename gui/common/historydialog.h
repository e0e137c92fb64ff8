#pragma once

#include "metadata/listenerhistory.h"

#include <QDialog>

#include <map>
#include <string>
#include <vector>

namespace kestrelux::gui {

// The listener history as a line chart, one line per server, and its export as a CSV file with
// readable times. Modal over whoever opens it. GUI thread only.
class HistoryDialog : public QDialog {
    Q_OBJECT

public:
    // Server ids to the names shown in the legend; an id without a name is shown as it stands.
    using ServerNames = std::map<std::string, std::string>;

    HistoryDialog(std::vector<ListenerHistoryRow> rows, std::string historyPath, QWidget* parent,
                  ServerNames names = {});
    // Reads the rows from the history file itself.
    HistoryDialog(const std::string& historyPath, ServerNames names, QWidget* parent);

    // Asks for a target file and writes the history there from the file on disk.
    void exportCsv();

private:
    std::string m_historyPath;
};

}  // namespace kestrelux::gui
