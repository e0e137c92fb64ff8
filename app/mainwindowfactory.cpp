/*
 * Makes the main window as a StandInWindow, and brings a window forward after clearing its
 * minimized state.
 */
#include "app/mainwindowfactory.h"

#include "app/standinwindow.h"

namespace kestrelux::gui {

std::unique_ptr<QWidget> makeMainWindow()
{
    return std::make_unique<StandInWindow>();
}

void bringToFront(QWidget& window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace kestrelux::gui
