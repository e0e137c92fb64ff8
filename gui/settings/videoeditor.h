#pragma once

#include "config/videosettings.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QWidget>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace kestrelux::gui {

// Edits one video picture record (the now-playing card or an own image, logo, title, slogan, moving
// equalizer, video bitrate) beside a live preview drawn by the same renderer as the real video, with
// sample texts. GUI thread only.
class VideoEditor : public QWidget {
    Q_OBJECT

public:
    explicit VideoEditor(QWidget* parent = nullptr);
    ~VideoEditor() override;
    VideoEditor(const VideoEditor&) = delete;
    VideoEditor& operator=(const VideoEditor&) = delete;

    void setSettings(const VideoSettings& settings);
    // `enabled` is always true: the editor has no switch for it.
    VideoSettings settings() const;
    // What an empty title, slogan or logo field stands for; shown as placeholders and in the preview.
    void setStationDefaults(const QString& name, const QString& slogan, const QString& logo);
    // Never above 8000 kbit/s, the most the video encoder is given.
    void setMaximumBitrate(int kbps);
    void refreshPreview();

private:
    QWidget* makePicker(QLineEdit*& edit, const QString& caption, const QString& objectName);
    void setRowEnabled(QWidget* field, bool enabled);
    QImage cachedImage(const QString& path);

    QRadioButton* m_nowPlaying = nullptr;
    QRadioButton* m_ownImage = nullptr;
    QFormLayout* m_form = nullptr;
    QWidget* m_imagePicker = nullptr;
    QLineEdit* m_imagePath = nullptr;
    QWidget* m_logoPicker = nullptr;
    QLineEdit* m_logoPath = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_slogan = nullptr;
    QCheckBox* m_equalizer = nullptr;
    QSpinBox* m_bitrate = nullptr;
    QLabel* m_preview = nullptr;

    QString m_stationName;
    QString m_stationSlogan;
    QString m_stationLogo;
    // Kept for the editor's life, failures too: a file fixed on disk shows in the next editor.
    QHash<QString, QImage> m_images;
};

}  // namespace kestrelux::gui
