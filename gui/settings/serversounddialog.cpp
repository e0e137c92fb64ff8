#include "gui/settings/serversounddialog.h"

#include "gui/settings/pageutils.h"
#include "gui/settings/processingeditor.h"
#include "gui/settings/wheelguard.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrelux::gui {

ServerSoundDialog::ServerSoundDialog(const QString& serverName, const ProcessingSettings& settings,
                                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("serverSoundDialog"));
    setWindowTitle(tr("Sound for %1").arg(serverName));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(
        tr("Sound processing for this server only. The default AGC in Settings > Sound stays as it is."),
        this));
    m_editor = new ProcessingEditor(this);
    m_editor->setSettings(settings);
    layout->addWidget(m_editor);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    WheelGuard::guard(this);
}

ProcessingSettings ServerSoundDialog::settings() const
{
    return m_editor->settings();
}

}  // namespace kestrelux::gui
