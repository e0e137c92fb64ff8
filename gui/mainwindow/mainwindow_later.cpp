// The settings dialog's result handling is still to come.
#include "gui/mainwindow/mainwindow.h"

namespace kestrelux::gui {

void MainWindow::onSettings() {}

}  // namespace kestrelux::gui
