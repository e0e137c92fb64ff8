#pragma once

#include <QSplitter>

namespace kestrelux::gui {

// A splitter whose handles show a line with three grip dots, lit while the mouse is over them.
QSplitter* makeGripSplitter(Qt::Orientation orientation, QWidget* parent);

}  // namespace kestrelux::gui
