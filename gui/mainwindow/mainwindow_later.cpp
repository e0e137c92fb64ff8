// Calls into parts of the window that are not built yet: settings, import, updates and start-up
// notices. Each keeps its place in the window's flow and does nothing until its part is built.
#include "gui/mainwindow/mainwindow.h"

namespace kestrelux::gui {

void MainWindow::onSettings() {}

void MainWindow::onImport() {}

void MainWindow::checkForUpdatesInBackground() {}

void MainWindow::onCheckForUpdates() {}

void MainWindow::reportPreviousCrash() {}

void MainWindow::showWhatsNewOnce() {}

void MainWindow::onAbout() {}

void MainWindow::showUpdateLink() {}

void MainWindow::onUpdateLinkActivated(const QString&) {}

}  // namespace kestrelux::gui
