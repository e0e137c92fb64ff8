#pragma once

#include "gui/settings/settingspage.h"

#include <QCoreApplication>
#include <QString>

namespace kestrelux::gui {

// The servers with their form, per-server dialogs, connection test and the service secrets.
// Still empty: its controls come with the page itself; until then every key it will show keeps the
// value of the working copy.
class ServersPage final : public SettingsPage {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    explicit ServersPage(const AppConfig& config, QWidget* parent = nullptr);

    void writeTo(AppConfig& config) const override;
    // The service secrets typed since the dialog opened (trimmed); empty when not edited.
    QString editedTwitchClientSecret() const;
    QString editedYouTubeApiKey() const;
};

}  // namespace kestrelux::gui
