#pragma once

#include <QWidget>

#include <memory>

namespace kestrelux::gui {

// The program's main window, titled "Quillonwave"; not shown yet. GUI thread only.
std::unique_ptr<QWidget> makeMainWindow();

// Shows the window in its normal state (not minimized), on top and active.
void bringToFront(QWidget& window);

}  // namespace kestrelux::gui
