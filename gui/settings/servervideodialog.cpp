/*
 * Builds a modal dialog that edits the video of one server apart from the default. A VideoEditor
 * is seeded with the bitrate ceiling, the station's name, slogan and logo as defaults, and the
 * server's current settings, then placed in a scroll page above OK and Cancel. The caller runs the
 * dialog and, once it was accepted, reads the result through settings().
 */
#include "gui/settings/servervideodialog.h"

#include "gui/settings/pageutils.h"
#include "gui/settings/videoeditor.h"
#include "gui/settings/wheelguard.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrelux::gui {

ServerVideoDialog::ServerVideoDialog(const QString& serverName, const VideoSettings& settings,
                                     int maxBitrateKbps, const StationDefaults& defaults, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("serverVideoDialog"));
    setWindowTitle(tr("Video for %1").arg(serverName));
    auto* layout = new QVBoxLayout(this);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(wrappedLabel(
        tr("A video for this server only. The default video in Settings > Video stays as it is."), content));
    // The editor is a child of content, which ends up inside the dialog's scroll area, so m_editor
    // lives as long as the dialog does.
    m_editor = new VideoEditor(content);
    m_editor->setMaximumBitrate(maxBitrateKbps);
    m_editor->setStationDefaults(defaults.name, defaults.slogan, defaults.logo);
    m_editor->setSettings(settings);
    contentLayout->addWidget(m_editor);
    contentLayout->addStretch(1);
    QScrollArea* area = scrollPage(content);
    area->setObjectName(QStringLiteral("videoScroll"));
    layout->addWidget(area, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    WheelGuard::guard(this);
    // Sizing comes last, once the scroll area holds the finished content.
    resizeToContent(this, area);
}

VideoSettings ServerVideoDialog::settings() const
{
    // Reads the editor's state at call time, so after Cancel it still returns whatever was edited;
    // the caller must check the dialog's result first.
    return m_editor->settings();
}

}  // namespace kestrelux::gui
