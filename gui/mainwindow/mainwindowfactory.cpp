/*
 * Builds the main window behind a plain QWidget and passes on the few calls the rest of the
 * program needs. onShutDownBegun and exitOnSignal do nothing unless the widget really is a
 * MainWindow. bringToFront shows any widget, but skips a MainWindow whose shutdown has begun.
 */
#include "gui/mainwindow/mainwindowfactory.h"

#include "gui/mainwindow/mainwindow.h"

namespace kestrelux::gui {

std::unique_ptr<QWidget> makeMainWindow()
{
    return std::make_unique<MainWindow>();
}

void bringToFront(QWidget& window)
{
    if (auto* mainWindow = qobject_cast<MainWindow*>(&window); mainWindow && mainWindow->isShuttingDown())
        return;
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void onShutDownBegun(QWidget& window, QObject* context, std::function<void()> begun)
{
    if (auto* mainWindow = qobject_cast<MainWindow*>(&window))
        QObject::connect(mainWindow, &MainWindow::shutDownBegun, context, std::move(begun));
}

void exitOnSignal(QWidget& window, const QString& signalName)
{
    if (auto* mainWindow = qobject_cast<MainWindow*>(&window)) mainWindow->exitOnSignal(signalName);
}

}  // namespace kestrelux::gui
