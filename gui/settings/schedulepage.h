#pragma once

#include "gui/settings/settingspage.h"

#include <QCoreApplication>

class QTableWidget;
class QTableWidgetItem;

namespace kestrelux::gui {

// The weekly schedule: one table row per block, with "Add" and "Delete". Not in a scroll area, so that
// the table takes the page's height. GUI thread only.
class SchedulePage final : public SettingsPage {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    // The table's columns; the seven day columns follow kMonday in week order.
    enum Column {
        kOn = 0,
        kName = 1,
        kRecord = 2,
        kStream = 3,
        kMonday = 4,
        kStart = 11,
        kMinutes = 12,
        kColumnCount = 13,
    };

    explicit SchedulePage(const AppConfig& config, QWidget* parent = nullptr);

    void writeTo(AppConfig& config) const override;

    // Appends one row filled from the block.
    void addScheduleRow(const ScheduleBlock& block);
    // What "Add" puts in: "New block", on, recording, Monday to Friday from 20:00 for 60 minutes.
    static ScheduleBlock newBlock();

private:
    QTableWidget* m_table = nullptr;
};

// A table cell that is only a tick box: neither selectable nor editable.
QTableWidgetItem* checkItem(bool checked);

}  // namespace kestrelux::gui
