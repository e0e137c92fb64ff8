#pragma once

#include "config/processingsettings.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QSpinBox;
class QToolButton;

namespace kestrelux::gui {

// Edits one sound processing record: a preset choice and, behind "Show details", the values of the
// five stages in the order they work on the sound. Choosing a preset shows its values; touching a value
// makes the choice "custom". Loading never counts as touching. GUI thread only.
class ProcessingEditor : public QWidget {
    Q_OBJECT

public:
    explicit ProcessingEditor(QWidget* parent = nullptr);

    void setSettings(const ProcessingSettings& settings);
    ProcessingSettings settings() const;

private:
    void applyPreset();
    void showValues(const ProcessingSettings& values);
    void markCustom();
    void showDetails(bool shown);

    bool m_loading = false;
    QComboBox* m_preset = nullptr;
    QToolButton* m_detailsButton = nullptr;
    QWidget* m_details = nullptr;

    QGroupBox* m_highPass = nullptr;
    QSpinBox* m_highPassHz = nullptr;
    QGroupBox* m_leveler = nullptr;
    QDoubleSpinBox* m_levelerTarget = nullptr;
    QDoubleSpinBox* m_levelerMaxGain = nullptr;
    QGroupBox* m_multiband = nullptr;
    QSpinBox* m_lowMidHz = nullptr;
    QSpinBox* m_midHighHz = nullptr;
    QDoubleSpinBox* m_thresholdLow = nullptr;
    QDoubleSpinBox* m_thresholdMid = nullptr;
    QDoubleSpinBox* m_thresholdHigh = nullptr;
    QDoubleSpinBox* m_multibandRatio = nullptr;
    QDoubleSpinBox* m_multibandMakeup = nullptr;
    QGroupBox* m_compressor = nullptr;
    QDoubleSpinBox* m_compressorThreshold = nullptr;
    QDoubleSpinBox* m_compressorRatio = nullptr;
    QDoubleSpinBox* m_compressorAttack = nullptr;
    QDoubleSpinBox* m_compressorRelease = nullptr;
    QDoubleSpinBox* m_compressorMakeup = nullptr;
    QGroupBox* m_limiter = nullptr;
    QDoubleSpinBox* m_limiterCeiling = nullptr;
};

}  // namespace kestrelux::gui
