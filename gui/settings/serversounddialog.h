#pragma once

#include "config/processingsettings.h"

#include <QCoreApplication>
#include <QDialog>

namespace kestrelux::gui {

class ProcessingEditor;

// "Sound for ...": the sound processing of one server, edited apart from the default. GUI thread only.
class ServerSoundDialog final : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    ServerSoundDialog(const QString& serverName, const ProcessingSettings& settings, QWidget* parent);

    ProcessingSettings settings() const;

private:
    ProcessingEditor* m_editor = nullptr;
};

}  // namespace kestrelux::gui
