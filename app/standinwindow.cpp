#include "app/standinwindow.h"

#include "app/mainwindowfactory.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrelux::gui {

namespace {

// A round, radio-blue icon drawn here, so that the tray shows something without image files.
QIcon programIcon()
{
    QIcon icon;
    // One pixmap per common tray and title-bar size, so QIcon can pick a drawn size instead of
    // scaling a single one.
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x1f, 0x6f, 0xc5));
        painter.setPen(Qt::NoPen);
        // Inset by half a pixel so the antialiased edge stays inside the pixmap: at 16 the circle
        // spans 0.5 to 15.5.
        painter.drawEllipse(QRectF(0.5, 0.5, side - 1.0, side - 1.0));
        painter.setBrush(Qt::white);
        const double dot = side / 4.0;
        // A centred white dot a quarter of the side wide: at 32 it is 8 wide and starts at 12.
        painter.drawEllipse(QRectF((side - dot) / 2, (side - dot) / 2, dot, dot));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

StandInWindow::StandInWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Quillonwave"));
    setWindowIcon(programIcon());
    auto* const layout = new QVBoxLayout(this);
    auto* const label =
        new QLabel(QStringLiteral("Quillonwave %1").arg(QCoreApplication::applicationVersion()), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    resize(480, 240);

    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setToolTip(QStringLiteral("Quillonwave"));
    auto* const menu = new QMenu(this);
    menu->addAction(tr("&Show"), this, [this] { bringToFront(*this); });
    menu->addAction(tr("E&xit"), qApp, &QCoreApplication::quit);
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) bringToFront(*this);
    });
    // Without a system tray the icon stays hidden; main then shows the window even on an
    // autostart.
    if (QSystemTrayIcon::isSystemTrayAvailable()) m_tray->show();
}

}  // namespace kestrelux::gui
