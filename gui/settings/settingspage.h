#pragma once

#include "config/appconfig.h"

#include <QWidget>

namespace kestrelux::gui {

// One page of the settings dialog: built from the dialog's working configuration, read back into an
// edited copy in one place. Its texts belong to the dialog's translation context.
class SettingsPage : public QWidget {
public:
    using QWidget::QWidget;
    ~SettingsPage() override = default;
    SettingsPage(const SettingsPage&) = delete;
    SettingsPage& operator=(const SettingsPage&) = delete;

    // Writes the keys that this page shows; every other key of config stays as it is.
    virtual void writeTo(AppConfig& config) const = 0;
};

}  // namespace kestrelux::gui
