#pragma once

#include <QWidget>

#include <memory>

namespace kestrelux::gui {

// The program's main window, titled "Quillonwave"; not shown yet. GUI thread only.
std::unique_ptr<QWidget> makeMainWindow();

// Shows the window in its normal state (not minimized), on top and active.
void bringToFront(QWidget& window);

// The system ends the program with a signal: the window shuts down as File > Exit does, and no question
// or box waits for an answer.
void exitOnSignal(QWidget& window, const QString& signalName);

}  // namespace kestrelux::gui
