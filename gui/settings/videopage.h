/*
 * Declares the settings page that holds the editor for the default video picture.
 */
#pragma once

#include "gui/settings/settingspage.h"

#include <QCoreApplication>

namespace kestrelux::gui {

class VideoEditor;

// The default video picture of RTMP servers.
class VideoPage final : public SettingsPage {
    // tr() here looks strings up in the SettingsDialog context, so they are translated together
    // with that dialog's strings.
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    explicit VideoPage(const AppConfig& config, QWidget* parent = nullptr);

    void writeTo(AppConfig& config) const override;
    VideoEditor* editor() const { return m_editor; }

private:
    VideoEditor* m_editor = nullptr;
};

}  // namespace kestrelux::gui
