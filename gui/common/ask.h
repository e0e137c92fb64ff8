#pragma once

#include <QString>

class QWidget;

namespace kestrelux::gui {

// The program's Yes/No question; No is the default and the answer when the box is closed.
bool ask(QWidget* parent, const QString& title, const QString& text);

}  // namespace kestrelux::gui
