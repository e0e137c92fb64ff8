#pragma once

#include "gui/settings/devicechoice.h"
#include "gui/settings/settingspage.h"

#include <QCoreApplication>

class QCheckBox;
class QComboBox;

namespace kestrelux::gui {

class ProcessingEditor;

// What goes on air: the sound input, disconnecting on long silence, and the default sound processing.
class SoundPage final : public SettingsPage {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    SoundPage(const AppConfig& config, const QList<DeviceChoice>& devices, QWidget* parent = nullptr);

    void writeTo(AppConfig& config) const override;
    // The default processing as the editor shows it now.
    ProcessingSettings defaultProcessing() const;

private:
    QWidget* buildDefaultProcessingBox(const ProcessingSettings& processing);

    QComboBox* m_input = nullptr;
    QCheckBox* m_disconnectOnSilence = nullptr;
    ProcessingEditor* m_processing = nullptr;
};

}  // namespace kestrelux::gui
