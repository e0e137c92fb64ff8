/*
 * Builds the recording settings page from config.recording, and writeTo copies every value back.
 * All options sit inside one container, which the "Record to disk" box enables or disables. The
 * split radio buttons form an exclusive group whose ids are the split modes. updateSplitControls
 * enables only the minutes box or the hour window that belongs to the checked mode. Stored numbers
 * are clamped into the spin box ranges when loaded, and text fields are trimmed when saved.
 */
#include "gui/settings/recordingpage.h"

#include "gui/settings/bitratebox.h"
#include "gui/settings/pageutils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrelux::gui {

namespace {

constexpr int kMinSplitMinutes = 1;
constexpr int kMaxSplitMinutes = 1440;  // one day
constexpr int kUnsetSplitMinutes = 60;  // shown when no split time is stored
// Limits both the "before" and the "after" box, so the window around an hour spans at most 60
// minutes.
constexpr int kMaxHourWindowMin = 30;

// Used directly as button ids and compared with recording.splitMode() and setSplitMode(), so these
// numbers must match the ones RecordingSettings uses.
enum SplitMode { kNever = 0, kAfterTime = 1, kOnTitle = 2, kOnHour = 3, kNearHourOnTitle = 4 };

// Removes surrounding whitespace before saving, so " /music " is stored as "/music".
std::string trimmed(const QLineEdit* edit)
{
    return edit->text().trimmed().toStdString();
}

// Clamps the stored value before showing it, so a stored 45 in a box with a maximum of 30 shows
// 30. writeTo then saves 30.
QSpinBox* minutesBox(const QString& objectName, int minimum, int maximum, int value, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(objectName);
    box->setRange(minimum, maximum);
    box->setSuffix(RecordingPage::tr(" min"));
    box->setValue(std::clamp(value, minimum, maximum));
    return box;
}

// Creates a check box owned by parent, with its object name and starting state set.
QCheckBox* checkBox(const QString& text, const QString& objectName, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    box->setChecked(checked);
    return box;
}

}  // namespace

RecordingPage::RecordingPage(const AppConfig& config, QWidget* parent) : SettingsPage(parent)
{
    const RecordingSettings& recording = config.recording;
    auto* layout = new QVBoxLayout(this);
    m_enabled = checkBox(tr("Record to disk"), QStringLiteral("recordingEnabled"), recording.enabled, this);
    layout->addWidget(m_enabled);

    // Every option widget is a child of this container, so one setEnabled call switches all of
    // them while the master box stays usable.
    m_options = new QWidget(this);
    m_options->setObjectName(QStringLiteral("recordingOptions"));
    auto* options = new QVBoxLayout(m_options);
    options->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_options);

    auto* whereBox = new QGroupBox(tr("Where"), m_options);
    auto* whereForm = new QFormLayout(whereBox);
    m_directory = new QLineEdit(QString::fromStdString(recording.directory), whereBox);
    m_directory->setObjectName(QStringLiteral("recordingDirectory"));
    auto* browse = new QPushButton(tr("Browse..."), whereBox);
    browse->setObjectName(QStringLiteral("recordingBrowse"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_directory, 1);
    folderRow->addWidget(browse);
    whereForm->addRow(tr("Folder:"), folderRow);
    m_pattern = new QLineEdit(QString::fromStdString(recording.pattern), whereBox);
    m_pattern->setObjectName(QStringLiteral("recordingPattern"));
    whereForm->addRow(tr("File name:"), m_pattern);
    whereForm->addRow(QString(),
                      wrappedLabel(tr("Placeholders: %Y %m %d %H %M %S %artist% %title% %station% %ext%"), whereBox));
    options->addWidget(whereBox);

    auto* formatBox = new QGroupBox(tr("Format"), m_options);
    auto* formatForm = new QFormLayout(formatBox);
    m_format = new QComboBox(formatBox);
    m_format->setObjectName(QStringLiteral("recordingFormat"));
    m_format->addItems({QStringLiteral("mp3"), QStringLiteral("opus"), QStringLiteral("vorbis"), QStringLiteral("flac")});
    // An unknown stored format gives -1 from findText, which std::max turns into index 0. The page
    // then shows "mp3", and writeTo saves "mp3".
    m_format->setCurrentIndex(std::max(
        0, m_format->findText(QString::fromStdString(recording.format), Qt::MatchExactly | Qt::MatchCaseSensitive)));
    formatForm->addRow(tr("Format:"), m_format);
    m_bitrate = new BitrateBox(formatBox);
    m_bitrate->setObjectName(QStringLiteral("recordingBitrate"));
    m_bitrate->setValue(recording.bitrateKbps);
    formatForm->addRow(tr("Bitrate:"), m_bitrate);
    options->addWidget(formatBox);

    auto* splitBox = new QGroupBox(tr("Split into files"), m_options);
    auto* splitForm = new QFormLayout(splitBox);
    // Each button's id is its SplitMode value, so checkedId() is the mode itself, or -1 when no
    // button is checked.
    m_split = new QButtonGroup(this);
    m_split->setExclusive(true);
    auto radio = [this, splitBox](const QString& text, const char* objectName, const QString& toolTip, int mode) {
        auto* button = new QRadioButton(text, splitBox);
        button->setObjectName(QLatin1String(objectName));
        button->setToolTip(toolTip);
        m_split->addButton(button, mode);
        return button;
    };
    splitForm->addRow(tr("New file:"),
                      radio(tr("Never"), "splitNever", tr("One file for the whole recording."), kNever));
    auto* timeRow = new QWidget(splitBox);
    auto* timeLayout = new QHBoxLayout(timeRow);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->addWidget(radio(tr("After a set time:"), "splitAfterTime",
                                tr("A new file each time this much time has passed since the file began."),
                                kAfterTime));
    // A stored value below the minimum, such as 0, shows 60 rather than being clamped to 1.
    // writeTo then saves 60.
    const int minutes = recording.splitMinutes < kMinSplitMinutes ? kUnsetSplitMinutes : recording.splitMinutes;
    m_splitMinutes = minutesBox(QStringLiteral("splitMinutes"), kMinSplitMinutes, kMaxSplitMinutes, minutes, timeRow);
    timeLayout->addWidget(m_splitMinutes);
    timeLayout->addStretch(1);
    splitForm->addRow(QString(), timeRow);
    splitForm->addRow(QString(), radio(tr("For each new title"), "splitOnTitle",
                                       tr("A new file as soon as a new title comes in: a song, but also a jingle or "
                                          "the news. The file starts at the moment the title arrives."),
                                       kOnTitle));
    splitForm->addRow(QString(), radio(tr("Every hour, on the hour"), "splitOnHour",
                                       tr("A new file exactly on the hour, by the clock of this computer, also in the "
                                          "middle of a song."),
                                       kOnHour));
    splitForm->addRow(QString(), radio(tr("Every hour, at the first new title around the hour"), "splitNearHour",
                                       tr("Within the time window around each whole hour, a new file starts at the "
                                          "first new title, once per hour. If no title comes in, the file is split at "
                                          "the end of the window."),
                                       kNearHourOnTitle));

    m_hourWindow = new QWidget(splitBox);
    m_hourWindow->setObjectName(QStringLiteral("hourWindow"));
    auto* hourForm = new QFormLayout(m_hourWindow);
    // lines the options up with the radio button's text
    const int indent = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                       style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    // The left margin is the indent computed above; the other margins are zero so the rows sit
    // flush inside the split group.
    hourForm->setContentsMargins(indent, 0, 0, 0);
    // Lets the label go above its field when a translated label is too wide for one row.
    hourForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
    auto* windowRow = new QWidget(m_hourWindow);
    auto* windowLayout = new QHBoxLayout(windowRow);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(new QLabel(tr("From"), windowRow));
    m_hourBefore = minutesBox(QStringLiteral("splitHourBefore"), 0, kMaxHourWindowMin, recording.splitHourBeforeMin,
                              windowRow);
    windowLayout->addWidget(m_hourBefore);
    windowLayout->addWidget(new QLabel(tr("before to"), windowRow));
    m_hourAfter = minutesBox(QStringLiteral("splitHourAfter"), 0, kMaxHourWindowMin, recording.splitHourAfterMin,
                             windowRow);
    windowLayout->addWidget(m_hourAfter);
    windowLayout->addWidget(new QLabel(tr("after the hour"), windowRow));
    windowLayout->addStretch(1);
    hourForm->addRow(tr("Time window:"), windowRow);
    // An empty field shows the placeholder text, and an empty or whitespace-only entry is saved as
    // an empty string by trimmed().
    m_hourTitle = new QLineEdit(QString::fromStdString(recording.splitHourTitle), m_hourWindow);
    m_hourTitle->setObjectName(QStringLiteral("splitHourTitle"));
    m_hourTitle->setPlaceholderText(tr("Any new title"));
    m_hourTitle->setToolTip(tr("Optional. Only split at a title that contains this text, for example News. Upper and "
                               "lower case do not matter. Empty: the first new title in the window."));
    hourForm->addRow(tr("Only at the title:"), m_hourTitle);
    splitForm->addRow(QString(), m_hourWindow);
    options->addWidget(splitBox);

    auto* extraBox = new QGroupBox(tr("Extra"), m_options);
    auto* extraForm = new QFormLayout(extraBox);
    m_saveTracklist = checkBox(tr("Save a tracklist next to the recording"), QStringLiteral("recordingSaveTracklist"),
                               recording.saveTracklist, extraBox);
    m_saveTracklist->setToolTip(tr("A text file with everything that was on air, with times. Written in the recording "
                                   "folder when you recorded; never when you only streamed."));
    extraForm->addRow(QString(), m_saveTracklist);
    m_agc = checkBox(tr("Apply the default AGC to recordings"), QStringLiteral("recordingAgc"), recording.agcEnabled,
                     extraBox);
    m_agc->setToolTip(tr("Off: the recording is exactly what comes in, unprocessed."));
    extraForm->addRow(QString(), m_agc);
    options->addWidget(extraBox);
    layout->addStretch(1);

    // If the stored mode matches no id, no button is checked. writeTo then leaves the stored mode
    // unchanged, because checkedId() is -1.
    if (QAbstractButton* button = m_split->button(recording.splitMode())) button->setChecked(true);
    // The enable states are set here by hand because the connects below react only to later
    // changes.
    onRecordingToggled(recording.enabled);
    updateSplitControls();

    connect(m_enabled, &QCheckBox::toggled, this, &RecordingPage::onRecordingToggled);
    // buttonToggled fires for the button losing its check as well as the one gaining it. Updating
    // twice gives the same result, since only checkedId() is read.
    connect(m_split, &QButtonGroup::buttonToggled, this, [this] { updateSplitControls(); });
    // The dialog starts at the current folder text. Cancelling returns an empty string, which
    // leaves the field unchanged.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, tr("Folder for recordings"),
                                                                 m_directory->text(), QFileDialog::ShowDirsOnly);
        if (!folder.isEmpty()) m_directory->setText(folder);
    });
}

void RecordingPage::onRecordingToggled(bool enabled)
{
    m_options->setEnabled(enabled);
}

// Disabled boxes keep their values, and writeTo saves them whatever mode is chosen.
void RecordingPage::updateSplitControls()
{
    m_splitMinutes->setEnabled(m_split->checkedId() == kAfterTime);
    m_hourWindow->setEnabled(m_split->checkedId() == kNearHourOnTitle);
}

// Saves every field, including those in disabled sections, so switching recording or a split mode
// off and on again keeps the earlier values.
void RecordingPage::writeTo(AppConfig& config) const
{
    RecordingSettings& recording = config.recording;
    recording.enabled = m_enabled->isChecked();
    recording.directory = trimmed(m_directory);
    recording.pattern = trimmed(m_pattern);
    recording.format = m_format->currentText().toStdString();
    recording.bitrateKbps = m_bitrate->value();
    recording.splitMinutes = m_splitMinutes->value();
    // the buttons are exclusive, so the checked one is also the first checked in page order
    if (m_split->checkedId() >= 0) recording.setSplitMode(m_split->checkedId());
    recording.splitHourBeforeMin = m_hourBefore->value();
    recording.splitHourAfterMin = m_hourAfter->value();
    recording.splitHourTitle = trimmed(m_hourTitle);
    recording.agcEnabled = m_agc->isChecked();
    recording.saveTracklist = m_saveTracklist->isChecked();
}

}  // namespace kestrelux::gui
