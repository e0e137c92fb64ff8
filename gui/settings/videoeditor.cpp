/*
 * Edits the video settings of a stream and shows a live preview of the picture they would produce.
 * setSettings loads values with the preview-triggering fields blocked and redraws once at the end;
 * settings() reads them back trimmed. setStationDefaults stores the station name, slogan and logo
 * that stand in for empty fields, both as placeholders and in the preview. refreshPreview enables
 * the rows that fit the chosen background, builds a VideoPicture with sample song data, renders
 * it, and draws equalizer bars on it, loading images through a per-path cache.
 */
#include "gui/settings/videoeditor.h"

#include "engine/videorenderer.h"
#include "gui/common/regularimage.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrelux::gui {

namespace {

constexpr int kMinBitrateKbps = 300;
constexpr int kMaxBitrateKbps = 8000;  // the most the video encoder is given
// 400 x 225 is 16:9, the ratio of the 960 x 540 size the image tooltip names.
constexpr int kPreviewWidth = 400;
constexpr int kPreviewHeight = 225;
constexpr int kEqualizerFrames = 8;  // bars close to their targets on a fresh state

}  // namespace

// Starts with now playing, the equalizer on and 2500 kbit/s; the closing setStationDefaults call
// sets the placeholders and draws the first preview.
VideoEditor::VideoEditor(QWidget* parent) : QWidget(parent)
{
    m_form = new QFormLayout(this);
    m_form->setContentsMargins(0, 0, 0, 0);

    m_nowPlaying = new QRadioButton(tr("Now playing: cover, artist and title"), this);
    m_nowPlaying->setObjectName(QStringLiteral("nowPlaying"));
    m_nowPlaying->setChecked(true);
    m_ownImage = new QRadioButton(tr("My own image instead"), this);
    m_ownImage->setObjectName(QStringLiteral("ownImage"));
    m_form->addRow(tr("Background:"), m_nowPlaying);
    // Both radio buttons have this widget as parent, so Qt's auto-exclusivity makes them one
    // group: checking one unchecks the other.
    m_form->addRow(QString(), m_ownImage);

    m_imagePicker = makePicker(m_imagePath, tr("Image for the video"), QStringLiteral("imagePath"));
    m_imagePath->setToolTip(
        tr("Fills the whole video (960 x 540), exactly as it is: nothing goes on top. Put "
           "your logo and text in the image itself."));
    m_form->addRow(QString(), m_imagePicker);

    m_logoPicker = makePicker(m_logoPath, tr("Logo"), QStringLiteral("logoPath"));
    m_logoPath->setToolTip(tr("Shown top right. A PNG with a transparent background looks best."));
    m_form->addRow(tr("Logo:"), m_logoPicker);

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_form->addRow(tr("Title:"), m_title);
    m_slogan = new QLineEdit(this);
    m_slogan->setObjectName(QStringLiteral("slogan"));
    m_form->addRow(tr("Slogan:"), m_slogan);

    m_equalizer = new QCheckBox(tr("Equalizer that moves with the music"), this);
    m_equalizer->setObjectName(QStringLiteral("equalizer"));
    m_equalizer->setChecked(true);
    m_form->addRow(QString(), m_equalizer);

    m_bitrate = new QSpinBox(this);
    m_bitrate->setObjectName(QStringLiteral("videoBitrate"));
    m_bitrate->setRange(kMinBitrateKbps, kMaxBitrateKbps);
    m_bitrate->setSingleStep(100);
    m_bitrate->setSuffix(tr(" kbit/s"));
    m_bitrate->setValue(2500);
    m_bitrate->setToolTip(
        tr("2500 kbit/s is plenty. More only helps with a busy background image, and needs a "
           "faster upload."));
    m_form->addRow(tr("Video bitrate:"), m_bitrate);

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setFixedSize(kPreviewWidth, kPreviewHeight);
    m_preview->setAlignment(Qt::AlignCenter);
    m_form->addRow(tr("Preview:"), m_preview);

    // Toggled fires on both check and uncheck, so choosing the own-image button also reaches
    // refreshPreview through the now-playing button.
    connect(m_nowPlaying, &QRadioButton::toggled, this, &VideoEditor::refreshPreview);
    connect(m_equalizer, &QCheckBox::toggled, this, &VideoEditor::refreshPreview);
    connect(m_title, &QLineEdit::textChanged, this, &VideoEditor::refreshPreview);
    connect(m_slogan, &QLineEdit::textChanged, this, &VideoEditor::refreshPreview);
    // The path fields redraw on editingFinished rather than textChanged, so an image is not loaded
    // on every keystroke. The bitrate is not connected because it does not change the picture.
    connect(m_imagePath, &QLineEdit::editingFinished, this, &VideoEditor::refreshPreview);
    connect(m_logoPath, &QLineEdit::editingFinished, this, &VideoEditor::refreshPreview);

    setStationDefaults(QString(), QString(), QString());
}

VideoEditor::~VideoEditor()
{
    // A line edit that loses focus while it goes would call back into this half-destroyed editor.
    for (QObject* child : findChildren<QObject*>())
        child->blockSignals(true);
}

// Sets the member pointer passed in as edit, so the caller's field exists once this returns; the
// lambda keeps its own copy of that pointer.
QWidget* VideoEditor::makePicker(QLineEdit*& edit, const QString& caption, const QString& objectName)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit = new QLineEdit(row);
    edit->setObjectName(objectName);
    edit->setClearButtonEnabled(true);
    auto* browse = new QPushButton(tr("Browse..."), row);
    browse->setObjectName(objectName + QStringLiteral("Browse"));
    layout->addWidget(edit, 1);
    layout->addWidget(browse, 0);
    QLineEdit* field = edit;
    connect(browse, &QPushButton::clicked, this, [this, field, caption] {
        const QString path = QFileDialog::getOpenFileName(
            this, caption, field->text(), tr("Images (*.png *.jpg *.jpeg *.bmp *.gif);;All files (*)"));
        if (path.isEmpty()) return;
        field->setText(QDir::toNativeSeparators(path));
        // setText does not emit editingFinished, so the signal is raised here to redraw the
        // preview after a browse.
        emit field->editingFinished();
    });
    return row;
}

void VideoEditor::setSettings(const VideoSettings& settings)
{
    {
        // These four are blocked so that loading does not redraw the preview several times; the
        // single refreshPreview at the end draws it once.
        const QSignalBlocker blockNowPlaying(m_nowPlaying);
        const QSignalBlocker blockEqualizer(m_equalizer);
        const QSignalBlocker blockTitle(m_title);
        const QSignalBlocker blockSlogan(m_slogan);
        // The own-image button is not blocked: its group must still clear the other button.
        if (settings.background == "image")
            m_ownImage->setChecked(true);
        else
            m_nowPlaying->setChecked(true);
        // The path fields need no blocker: they redraw only on editingFinished, which setText does
        // not emit.
        m_imagePath->setText(QString::fromStdString(settings.imagePath));
        m_logoPath->setText(QString::fromStdString(settings.logoPath));
        m_title->setText(QString::fromStdString(settings.title));
        m_slogan->setText(QString::fromStdString(settings.slogan));
        m_equalizer->setChecked(settings.equalizer);
    }
    // Clamped to the spin box range, including a maximum lowered by setMaximumBitrate.
    m_bitrate->setValue(settings.videoBitrateKbps);
    refreshPreview();
}

VideoSettings VideoEditor::settings() const
{
    VideoSettings s;
    // Always on: the editor has no field for turning the video off.
    s.enabled = true;
    // Any background other than "image" on loading selects now playing, and saving writes one of
    // these two strings.
    s.background = m_ownImage->isChecked() ? "image" : "nowplaying";
    s.imagePath = m_imagePath->text().trimmed().toStdString();
    s.logoPath = m_logoPath->text().trimmed().toStdString();
    s.title = m_title->text().trimmed().toStdString();
    s.slogan = m_slogan->text().trimmed().toStdString();
    s.equalizer = m_equalizer->isChecked();
    s.videoBitrateKbps = m_bitrate->value();
    return s;
}

void VideoEditor::setStationDefaults(const QString& name, const QString& slogan, const QString& logo)
{
    m_stationName = name;
    m_stationSlogan = slogan;
    m_stationLogo = logo;
    // Without a station logo the placeholder stays empty, since nothing would stand in for an
    // empty logo field.
    m_logoPath->setPlaceholderText(logo.isEmpty() ? QString() : tr("empty: the station logo"));
    m_title->setPlaceholderText(name.isEmpty() ? tr("empty: the station name of the server") : name);
    m_slogan->setPlaceholderText(slogan.isEmpty() ? tr("optional") : slogan);
    refreshPreview();
}

void VideoEditor::setMaximumBitrate(int kbps)
{
    // Never above 8000, whatever is passed in. Lowering the maximum below the current value also
    // lowers the value, so 2500 becomes 2000 for a limit of 2000.
    m_bitrate->setMaximum(std::min(kbps, kMaxBitrateKbps));
}

void VideoEditor::setRowEnabled(QWidget* field, bool enabled)
{
    field->setEnabled(enabled);
    // The check covers fields that have no label in the form.
    if (QWidget* label = m_form->labelForField(field)) label->setEnabled(enabled);
}

QImage VideoEditor::cachedImage(const QString& path)
{
    const QString key = path.trimmed();
    // An empty or blank path gives a null image without touching the cache.
    if (key.isEmpty()) return {};
    const auto found = m_images.constFind(key);
    if (found != m_images.constEnd()) return found.value();
    // The load error is discarded; a failure just yields a null image.
    Message ignored;
    // A typed path may name a FIFO or a device, whose open would hang the dialog.
    const QImage image = loadRegularImage(key, ignored);
    // Failed loads are cached too, as null images, so the same path is not read again on the next
    // redraw.
    m_images.insert(key, image);
    return image;
}

// An own image that is chosen but fails to load or has no path is previewed as now playing, and
// the equalizer only appears in the now-playing picture. Empty logo, title and slogan fields are
// replaced by the station defaults, as their placeholders show.
void VideoEditor::refreshPreview()
{
    const bool ownImage = m_ownImage->isChecked();
    setRowEnabled(m_imagePicker, ownImage);
    for (QWidget* field : {m_logoPicker, static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_slogan),
                           static_cast<QWidget*>(m_equalizer)})
        setRowEnabled(field, !ownImage);

    VideoPicture picture;
    picture.metadata.artist = tr("Artist").toStdString();
    picture.metadata.title = tr("Title of the song").toStdString();
    picture.metadata.album = tr("Album").toStdString();
    picture.nowPlaying = m_nowPlaying->isChecked();
    if (!picture.nowPlaying) picture.background = cachedImage(m_imagePath->text());
    if (picture.background.isNull()) picture.nowPlaying = true;
    const QString logo = m_logoPath->text().trimmed();
    picture.logo = cachedImage(logo.isEmpty() ? m_stationLogo : logo);
    const QString title = m_title->text().trimmed();
    picture.stationTitle = title.isEmpty() ? m_stationName : title;
    const QString slogan = m_slogan->text().trimmed();
    picture.slogan = slogan.isEmpty() ? m_stationSlogan : slogan;
    picture.equalizer = m_equalizer->isChecked() && picture.nowPlaying;

    QImage frame = renderVideoPicture(picture);
    if (picture.equalizer) {
        // Fixed band levels make the preview look the same every time: band 0 is 0.9, and band 10
        // is about 0.1 * sin(9) + 0.84, roughly 0.88, so the bars fall slowly with a small ripple.
        std::vector<float> bands(kEqualizerBarCount);
        for (int i = 0; i < kEqualizerBarCount; ++i)
            bands[i] =
                std::sin(0.9f * static_cast<float>(i)) * 0.1f + (0.9f - 0.006f * static_cast<float>(i));
        // A fresh state for each redraw, stepped eight times on the same frame so the bars settle
        // near their targets.
        EqualizerBars state;
        for (int frameNo = 0; frameNo < kEqualizerFrames; ++frameNo)
            drawEqualizer(frame, bands, state);
    }
    // Scaled to the fixed label size while keeping the aspect ratio.
    m_preview->setPixmap(
        QPixmap::fromImage(frame.scaled(m_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace kestrelux::gui
