/*
 * Builds the Sound page: an input device list, the silence-disconnect box and an editor for the
 * default sound processing, all filled from the configuration when constructed. writeTo copies the
 * three back into the edited configuration, while defaultProcessing hands the editor's current
 * values to the dialog without writing anything, so other pages can use edits not yet saved.
 */
#include "gui/settings/soundpage.h"

#include "gui/settings/pageutils.h"
#include "gui/settings/processingeditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrelux::gui {

namespace {

// Fixed: the main window's dead-air handling waits this long.
constexpr int kSilenceSeconds = 30;

}  // namespace

SoundPage::SoundPage(const AppConfig& config, const QList<DeviceChoice>& devices, QWidget* parent)
    : SettingsPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        wrappedLabel(tr("What goes on air: the sound card Quillonwave listens to, and how the sound "
                        "is processed before it goes to your servers and recordings."),
                     this));

    auto* cardBox = new QGroupBox(tr("Sound card"), this);
    auto* cardForm = new QFormLayout(cardBox);
    m_input = new QComboBox(cardBox);
    m_input->setObjectName(QStringLiteral("inputDevice"));
    // Device names can be long; the list still opens wide enough to read them.
    m_input->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The closed combo keeps room for at least 16 characters; longer device names still show in
    // full when the list opens.
    m_input->setMinimumContentsLength(16);
    // The default entry carries an empty id, so an empty stored deviceId selects it and saving it
    // stores an empty id again.
    m_input->addItem(tr("Default device (loopback)"), QString());
    // Each entry's data is the device id; the name is only shown. With duplicate ids findData
    // picks the first.
    for (const DeviceChoice& device : devices)
        m_input->addItem(device.name, device.id);
    // An unplugged device is not in the list: the default device stands in for it.
    const int stored = m_input->findData(QString::fromStdString(config.audio.deviceId));
    // findData returns -1 for an id not in the list, which selects entry 0; writeTo then reads
    // that entry's empty id.
    m_input->setCurrentIndex(stored >= 0 ? stored : 0);
    cardForm->addRow(tr("Input:"), m_input);
    cardForm->addRow(wrappedLabel(tr("Loopback records everything your computer plays. Choose your mixer or "
                                     "microphone input to send only that."),
                                  cardBox));
    m_disconnectOnSilence =
        new QCheckBox(tr("Disconnect after %1 seconds of silence").arg(kSilenceSeconds), cardBox);
    m_disconnectOnSilence->setObjectName(QStringLiteral("disconnectOnSilence"));
    m_disconnectOnSilence->setChecked(config.audio.disconnectOnSilence);
    m_disconnectOnSilence->setToolTip(tr(
        "Listeners do not hear a silent stream, for example when your player has stopped or the sound card "
        "was unplugged. Quillonwave keeps listening and connects again by itself. A recording goes on."));
    cardForm->addRow(m_disconnectOnSilence);
    layout->addWidget(cardBox);

    auto* processingBox = new QGroupBox(tr("Sound processing (default AGC)"), this);
    auto* processingLayout = new QVBoxLayout(processingBox);
    // The processing editor is created here, so m_processing exists before writeTo or
    // defaultProcessing can be called.
    processingLayout->addWidget(buildDefaultProcessingBox(config.processing));
    layout->addWidget(processingBox);
    layout->addStretch(1);
}

QWidget* SoundPage::buildDefaultProcessingBox(const ProcessingSettings& processing)
{
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        wrappedLabel(tr("Used by every server that uses the default, and by recordings if you tick "
                        "that under Recording. A server can have its own: Servers > the server > "
                        "Sound. Switch it on or off per server with the AGC tick in the main "
                        "window's server list."),
                     box));
    m_processing = new ProcessingEditor(box);
    m_processing->setObjectName(QStringLiteral("defaultProcessing"));
    m_processing->setSettings(processing);
    layout->addWidget(m_processing);
    layout->addStretch(1);
    return box;
}

void SoundPage::writeTo(AppConfig& config) const
{
    // Stores the selected entry's id, not its shown name; the default entry gives an empty string.
    config.audio.deviceId = m_input->currentData().toString().toStdString();
    config.audio.disconnectOnSilence = m_disconnectOnSilence->isChecked();
    config.processing = m_processing->settings();
}

ProcessingSettings SoundPage::defaultProcessing() const
{
    // Reads the editor live, so the Servers page's defaultProcessing hook sees edits that have not
    // been written yet.
    return m_processing->settings();
}

}  // namespace kestrelux::gui
