/*
 * Edits the audio processing chain with a preset combo, a button that shows or hides the detailed
 * controls, and one checkable group per stage holding its numbers. Every control reports to
 * markCustom, which switches the combo to Custom unless m_loading is set. showValues sets that
 * flag while it fills the controls, so loading a preset or stored settings does not count as a
 * user edit. Choosing a named preset fills the controls through applyPreset. setSettings fills
 * them and selects the stored preset name with the combo's signals blocked, so stored values are
 * never replaced by the preset's defaults. settings() reads everything back, including the preset
 * name.
 */
#include "gui/settings/processingeditor.h"

#include "config/processingpreset.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrelux::gui {

namespace {

// Item data of the Custom entry, and the preset name settings() reports for it.
const QString kCustom = QStringLiteral("custom");

}  // namespace

ProcessingEditor::ProcessingEditor(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel(tr("Sound:"), this));
    m_preset = new QComboBox(this);
    m_preset->setObjectName(QStringLiteral("preset"));
    // The long preset texts must not widen the page beyond a small screen.
    m_preset->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Shown at least twelve characters wide; longer texts are cut rather than widening the combo.
    m_preset->setMinimumContentsLength(12);
    m_preset->addItem(tr("Light — gentle, keeps the dynamics"), QStringLiteral("light"));
    m_preset->addItem(tr("Normal — right for most stations"), QStringLiteral("normal"));
    m_preset->addItem(tr("Loud — dense and punchy"), QStringLiteral("loud"));
    m_preset->addItem(tr("Radio — full and even, with the multiband compressor"), QStringLiteral("radio"));
    // Custom must stay in the list: markCustom and setSettings select it by this data.
    m_preset->addItem(tr("Custom"), kCustom);
    presetRow->addWidget(m_preset, 1);
    m_detailsButton = new QToolButton(this);
    m_detailsButton->setObjectName(QStringLiteral("detailsButton"));
    m_detailsButton->setCheckable(true);
    m_detailsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The arrow points right while the details are hidden and down while they are shown;
    // showDetails keeps it in step with the text.
    m_detailsButton->setArrowType(Qt::RightArrow);
    m_detailsButton->setAutoRaise(true);
    m_detailsButton->setText(tr("Show details"));
    presetRow->addWidget(m_detailsButton);
    layout->addLayout(presetRow);

    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("details"));
    auto* detailsLayout = new QVBoxLayout(m_details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    // The groups below are added in the order this label names the stages.
    auto* order = new QLabel(
        tr("In this order: high-pass, leveler, multiband compressor, compressor, limiter."), m_details);
    order->setWordWrap(true);
    detailsLayout->addWidget(order);

    // Set by each stage call; whole and decimal add their rows to the form of the stage created
    // last, so each stage's spin boxes must follow its stage call.
    QFormLayout* form = nullptr;
    // Captures by reference, form included; the lambdas are only called inside this constructor.
    auto stage = [&](const char* key, const QString& title, const QString& toolTip) {
        auto* box = new QGroupBox(title, m_details);
        // Each control's object name is the name of its field in the settings.
        box->setObjectName(QString::fromLatin1(key));
        box->setCheckable(true);
        box->setToolTip(toolTip);
        form = new QFormLayout(box);
        detailsLayout->addWidget(box);
        // Switching a stage on or off counts as an edit, like changing any of its numbers.
        connect(box, &QGroupBox::toggled, this, &ProcessingEditor::markCustom);
        return box;
    };
    auto whole = [&](const char* key, const QString& label, int low, int high, int step,
                     const QString& suffix) {
        auto* spin = new QSpinBox(m_details);
        spin->setObjectName(QString::fromLatin1(key));
        spin->setRange(low, high);
        spin->setSingleStep(step);
        spin->setSuffix(suffix);
        form->addRow(label, spin);
        connect(spin, &QSpinBox::valueChanged, this, &ProcessingEditor::markCustom);
        return spin;
    };
    auto decimal = [&](const char* key, const QString& label, double low, double high, double step,
                       int decimals, const QString& suffix) {
        auto* spin = new QDoubleSpinBox(m_details);
        spin->setObjectName(QString::fromLatin1(key));
        // The decimals are set before the range, since changing the decimals can round a range
        // already set.
        spin->setDecimals(decimals);
        spin->setRange(low, high);
        spin->setSingleStep(step);
        spin->setSuffix(suffix);
        form->addRow(label, spin);
        connect(spin, &QDoubleSpinBox::valueChanged, this, &ProcessingEditor::markCustom);
        return spin;
    };
    const QString hz = tr(" Hz");
    const QString db = tr(" dB");
    const QString ms = tr(" ms");
    const QString ratio = tr(":1");

    m_highPass = stage("highPassEnabled", tr("High-pass filter"),
                       tr("Removes rumble and pops below the cutoff. Harmless for music."));
    m_highPassHz = whole("highPassHz", tr("Cutoff:"), 20, 300, 1, hz);

    m_leveler =
        stage("levelerEnabled", tr("Leveler"),
              tr("Slowly brings the volume to the target: quiet speakers and songs become audible, loud "
                 "ones come down. Holds still during silence."));
    m_levelerTarget = decimal("levelerTargetDb", tr("Target level:"), -30, -6, 0.5, 1, db);
    m_levelerMaxGain = decimal("levelerMaxGainDb", tr("Maximum boost:"), 0, 24, 1, 0, db);

    m_multiband =
        stage("multibandEnabled", tr("Multiband compressor"),
              tr("Evens out the low, middle and high tones each on their own, so a heavy bass does not "
                 "push the voice and the highs down. Gives the full, even sound of a radio station."));
    m_lowMidHz = whole("multibandLowMidHz", tr("Low up to:"), 60, 1000, 10, hz);
    // The two crossover ranges meet at 1000 Hz, so the low band's top can never lie above the high
    // band's start.
    m_midHighHz = whole("multibandMidHighHz", tr("High from:"), 1000, 12000, 100, hz);
    m_thresholdLow = decimal("multibandThresholdLowDb", tr("Threshold low:"), -60, 0, 0.5, 1, db);
    m_thresholdMid = decimal("multibandThresholdMidDb", tr("Threshold middle:"), -60, 0, 0.5, 1, db);
    m_thresholdHigh = decimal("multibandThresholdHighDb", tr("Threshold high:"), -60, 0, 0.5, 1, db);
    m_multibandRatio = decimal("multibandRatio", tr("Ratio:"), 1, 20, 0.5, 1, ratio);
    m_multibandMakeup = decimal("multibandMakeupDb", tr("Make-up gain:"), 0, 24, 0.5, 1, db);

    m_compressor = stage("compressorEnabled", tr("Compressor"),
                         tr("Evens out the difference between loud and soft within a song or sentence."));
    m_compressorThreshold = decimal("compressorThresholdDb", tr("Threshold:"), -60, 0, 0.5, 1, db);
    m_compressorRatio = decimal("compressorRatio", tr("Ratio:"), 1, 20, 0.5, 1, ratio);
    // One decimal keeps the lowest attack of 0.1 ms representable.
    m_compressorAttack = decimal("compressorAttackMs", tr("Attack:"), 0.1, 200, 1, 1, ms);
    m_compressorRelease = decimal("compressorReleaseMs", tr("Release:"), 10, 2000, 10, 0, ms);
    m_compressorMakeup = decimal("compressorMakeupDb", tr("Make-up gain:"), 0, 24, 0.5, 1, db);

    m_limiter = stage("limiterEnabled", tr("Limiter"),
                      tr("A hard ceiling: nothing goes above it, so the stream never clips."));
    m_limiterCeiling = decimal("limiterCeilingDb", tr("Ceiling:"), -12, 0, 0.1, 1, db);

    // Hidden until the details button is checked; showDetails toggles it.
    m_details->hide();
    layout->addWidget(m_details);

    connect(m_detailsButton, &QToolButton::toggled, this, &ProcessingEditor::showDetails);
    // Connected after all controls exist; the blocker in setSettings keeps this from firing during
    // construction.
    connect(m_preset, &QComboBox::currentIndexChanged, this, &ProcessingEditor::applyPreset);

    // Starts from the default settings, whose preset name picks the combo entry.
    setSettings(ProcessingSettings{});
}

void ProcessingEditor::showDetails(bool shown)
{
    m_details->setVisible(shown);
    m_detailsButton->setText(shown ? tr("Hide details") : tr("Show details"));
    m_detailsButton->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
}

void ProcessingEditor::applyPreset()
{
    const QString name = m_preset->currentData().toString();
    // Choosing Custom keeps the current values and opens the details so they can be edited.
    if (name == kCustom) {
        // Checking the button emits toggled, which calls showDetails; if it is already checked,
        // nothing changes.
        m_detailsButton->setChecked(true);
        return;
    }
    // Preset values are loaded under m_loading, so their own change signals do not send the combo
    // back to Custom.
    showValues(processingPreset(name.toStdString()));
}

void ProcessingEditor::showValues(const ProcessingSettings& values)
{
    // Each setter below can emit valueChanged or toggled and so call markCustom; the flag turns
    // those calls into no-ops.
    m_loading = true;
    m_highPass->setChecked(values.highPassEnabled);
    // A value outside a control's range is clamped by the spin box, so settings() can return a
    // different number than was set.
    m_highPassHz->setValue(values.highPassHz);
    m_leveler->setChecked(values.levelerEnabled);
    m_levelerTarget->setValue(values.levelerTargetDb);
    m_levelerMaxGain->setValue(values.levelerMaxGainDb);
    m_multiband->setChecked(values.multibandEnabled);
    m_lowMidHz->setValue(values.multibandLowMidHz);
    m_midHighHz->setValue(values.multibandMidHighHz);
    m_thresholdLow->setValue(values.multibandThresholdLowDb);
    m_thresholdMid->setValue(values.multibandThresholdMidDb);
    m_thresholdHigh->setValue(values.multibandThresholdHighDb);
    m_multibandRatio->setValue(values.multibandRatio);
    m_multibandMakeup->setValue(values.multibandMakeupDb);
    m_compressor->setChecked(values.compressorEnabled);
    m_compressorThreshold->setValue(values.compressorThresholdDb);
    m_compressorRatio->setValue(values.compressorRatio);
    m_compressorAttack->setValue(values.compressorAttackMs);
    m_compressorRelease->setValue(values.compressorReleaseMs);
    m_compressorMakeup->setValue(values.compressorMakeupDb);
    m_limiter->setChecked(values.limiterEnabled);
    m_limiterCeiling->setValue(values.limiterCeilingDb);
    m_loading = false;
}

void ProcessingEditor::markCustom()
{
    // Ignores the changes that showValues makes.
    if (m_loading) return;
    // Blocked so that selecting Custom here does not run applyPreset, which would open the details
    // on every edit.
    const QSignalBlocker block(m_preset);
    m_preset->setCurrentIndex(m_preset->findData(kCustom));
}

void ProcessingEditor::setSettings(const ProcessingSettings& settings)
{
    showValues(settings);
    // The blocker comes after showValues and keeps applyPreset from loading the preset's own
    // values over the stored ones.
    const QSignalBlocker block(m_preset);
    // An unknown or empty preset name shows as Custom, but only the name "custom" itself opens the
    // details.
    const int entry = m_preset->findData(QString::fromStdString(settings.preset));
    m_preset->setCurrentIndex(entry >= 0 ? entry : m_preset->findData(kCustom));
    if (settings.preset == "custom") m_detailsButton->setChecked(true);
}

ProcessingSettings ProcessingEditor::settings() const
{
    ProcessingSettings s;
    // "custom" when the Custom entry is selected, else the preset's name; the numbers are read
    // back whatever the preset is.
    s.preset = m_preset->currentData().toString().toStdString();
    s.highPassEnabled = m_highPass->isChecked();
    s.highPassHz = m_highPassHz->value();
    s.levelerEnabled = m_leveler->isChecked();
    // The spin boxes hold doubles, while the settings store floats.
    s.levelerTargetDb = static_cast<float>(m_levelerTarget->value());
    s.levelerMaxGainDb = static_cast<float>(m_levelerMaxGain->value());
    s.multibandEnabled = m_multiband->isChecked();
    s.multibandLowMidHz = m_lowMidHz->value();
    s.multibandMidHighHz = m_midHighHz->value();
    s.multibandThresholdLowDb = static_cast<float>(m_thresholdLow->value());
    s.multibandThresholdMidDb = static_cast<float>(m_thresholdMid->value());
    s.multibandThresholdHighDb = static_cast<float>(m_thresholdHigh->value());
    s.multibandRatio = static_cast<float>(m_multibandRatio->value());
    s.multibandMakeupDb = static_cast<float>(m_multibandMakeup->value());
    s.compressorEnabled = m_compressor->isChecked();
    s.compressorThresholdDb = static_cast<float>(m_compressorThreshold->value());
    s.compressorRatio = static_cast<float>(m_compressorRatio->value());
    s.compressorAttackMs = static_cast<float>(m_compressorAttack->value());
    s.compressorReleaseMs = static_cast<float>(m_compressorRelease->value());
    s.compressorMakeupDb = static_cast<float>(m_compressorMakeup->value());
    s.limiterEnabled = m_limiter->isChecked();
    s.limiterCeilingDb = static_cast<float>(m_limiterCeiling->value());
    return s;
}

}  // namespace kestrelux::gui
