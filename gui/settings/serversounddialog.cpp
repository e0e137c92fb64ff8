/*
 * Builds a dialog around a ProcessingEditor filled with one server's sound settings. The caller
 * runs it and, once it is accepted, reads the edited values back with settings(). The editor sits
 * in a scroll area. The dialog sizes itself to that content when built and again whenever the
 * editor's details button toggles.
 */
#include "gui/settings/serversounddialog.h"

#include "gui/settings/pageutils.h"
#include "gui/settings/processingeditor.h"
#include "gui/settings/wheelguard.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrelux::gui {

ServerSoundDialog::ServerSoundDialog(const QString& serverName, const ProcessingSettings& settings,
                                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("serverSoundDialog"));
    setWindowTitle(tr("Sound for %1").arg(serverName));
    auto* layout = new QVBoxLayout(this);
    // With its details open the editor is taller than many screens: it scrolls.
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(wrappedLabel(
        tr("Sound processing for this server only. The default AGC in Settings > Sound stays as it is."),
        content));
    m_editor = new ProcessingEditor(content);
    m_editor->setSettings(settings);
    contentLayout->addWidget(m_editor);
    contentLayout->addStretch(1);
    QScrollArea* area = scrollPage(content);
    area->setObjectName(QStringLiteral("soundScroll"));
    layout->addWidget(area, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    WheelGuard::guard(this);
    // Runs after every widget is in place, so the size covers the whole content.
    resizeToContent(this, area);
    // Open details make the dialog as tall as they need, within the screen.
    if (auto* details = m_editor->findChild<QToolButton*>())
        connect(details, &QToolButton::toggled, this,
                [this, area] { QTimer::singleShot(0, this, [this, area] { resizeToContent(this, area); }); });
}

ProcessingSettings ServerSoundDialog::settings() const
{
    // Reads the editor's current values. The initial settings are not kept, so after Cancel this
    // still returns whatever the user changed.
    return m_editor->settings();
}

}  // namespace kestrelux::gui
