#pragma once

#include "gui/settings/settingspage.h"

#include <QCoreApplication>

namespace kestrelux::gui {

// Recording: folder, file names, format, bitrate and when a new file begins.
// Still empty: its controls come with the page itself; until then every key it will show keeps the
// value of the working copy.
class RecordingPage final : public SettingsPage {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    explicit RecordingPage(const AppConfig& config, QWidget* parent = nullptr);

    void writeTo(AppConfig& config) const override;
};

}  // namespace kestrelux::gui
