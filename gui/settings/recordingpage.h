#pragma once

#include "gui/settings/settingspage.h"

#include <QCoreApplication>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace kestrelux::gui {

class BitrateBox;

// Recording to disk: on or off, folder and file names, format and bitrate, when a new file begins, and
// the tracklist and processing extras. The values are checked when a recording starts, not here.
// GUI thread only.
class RecordingPage final : public SettingsPage {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    explicit RecordingPage(const AppConfig& config, QWidget* parent = nullptr);

    void writeTo(AppConfig& config) const override;

    // Enables or disables every option below "Record to disk".
    void onRecordingToggled(bool enabled);
    // The minutes only with "After a set time:", the hour window only with its own split mode.
    void updateSplitControls();

private:
    QCheckBox* m_enabled = nullptr;
    QWidget* m_options = nullptr;
    QLineEdit* m_directory = nullptr;
    QLineEdit* m_pattern = nullptr;
    QComboBox* m_format = nullptr;
    BitrateBox* m_bitrate = nullptr;
    QButtonGroup* m_split = nullptr;  // ids are the split modes
    QSpinBox* m_splitMinutes = nullptr;
    QWidget* m_hourWindow = nullptr;
    QSpinBox* m_hourBefore = nullptr;
    QSpinBox* m_hourAfter = nullptr;
    QLineEdit* m_hourTitle = nullptr;
    QCheckBox* m_saveTracklist = nullptr;
    QCheckBox* m_agc = nullptr;
};

}  // namespace kestrelux::gui
