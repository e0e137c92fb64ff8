#pragma once

#include "gui/settings/settingspage.h"

#include <QCoreApplication>

namespace kestrelux::gui {

// The program itself: language, number format, tray, updates, retries, hotkeys, debug log and start at login.
// Still empty: its controls come with the page itself; until then every key it will show keeps the
// value of the working copy.
class ProgramPage final : public SettingsPage {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    explicit ProgramPage(const AppConfig& config, QWidget* parent = nullptr);

    void writeTo(AppConfig& config) const override;
    // The start-at-login choice; until the page has its check box, the current state, so that accepting
    // the dialog changes nothing.
    bool autostartChecked() const;
};

}  // namespace kestrelux::gui
