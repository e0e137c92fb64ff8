#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace kestrelux::gui {

// The program's main window, titled "Quillonwave"; not shown yet. GUI thread only.
std::unique_ptr<QWidget> makeMainWindow();

// Shows the window in its normal state (not minimized), on top and active; nothing once its shutdown has
// begun.
void bringToFront(QWidget& window);

// Calls begun once, on the GUI thread, as the window's shutdown begins (before the window hides), as long
// as context lives.
void onShutDownBegun(QWidget& window, QObject* context, std::function<void()> begun);

// The system ends the program with a signal: the window shuts down as File > Exit does, and no question
// or box waits for an answer.
void exitOnSignal(QWidget& window, const QString& signalName);

}  // namespace kestrelux::gui
