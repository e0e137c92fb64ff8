#pragma once

#include <QSize>
#include <QString>

class QComboBox;
class QLabel;
class QScrollArea;
class QWidget;

namespace kestrelux::gui {

// The settings pages' frame: resizable, frameless, never a horizontal scroll bar.
QScrollArea* scrollPage(QWidget* page);

// Resizes a window to the wanted size, kept 40 pixels narrower and 70 lower than the available area of
// its parent's screen (the primary screen without a parent), but never below its minimum size.
void resizeToScreen(QWidget* window, QSize wanted);

// A dialog whose content sits in a scroll area (the dialog's layout holds the area and its buttons):
// wide enough for the content without scrolling sideways, as high as the content wants, both within
// the screen; the area scrolls what does not fit.
void resizeToContent(QWidget* dialog, QScrollArea* area);

// A combo box whose long item texts (translated names, a player's name) never widen the page beyond
// the smallest dialog.
QComboBox* narrowCombo(const QString& objectName, QWidget* parent);

// A label with word wrap on.
QLabel* wrappedLabel(const QString& text, QWidget* parent);

}  // namespace kestrelux::gui
