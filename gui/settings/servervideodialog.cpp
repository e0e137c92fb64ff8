#include "gui/settings/servervideodialog.h"

#include "gui/settings/pageutils.h"
#include "gui/settings/videoeditor.h"
#include "gui/settings/wheelguard.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrelux::gui {

ServerVideoDialog::ServerVideoDialog(const QString& serverName, const VideoSettings& settings,
                                     int maxBitrateKbps, const StationDefaults& defaults, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("serverVideoDialog"));
    setWindowTitle(tr("Video for %1").arg(serverName));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(
        tr("A video for this server only. The default video in Settings > Video stays as it is."), this));
    m_editor = new VideoEditor(this);
    m_editor->setMaximumBitrate(maxBitrateKbps);
    m_editor->setStationDefaults(defaults.name, defaults.slogan, defaults.logo);
    m_editor->setSettings(settings);
    layout->addWidget(m_editor);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    WheelGuard::guard(this);
    resizeToScreen(this, sizeHint());
}

VideoSettings ServerVideoDialog::settings() const
{
    return m_editor->settings();
}

}  // namespace kestrelux::gui
