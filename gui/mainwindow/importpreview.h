#pragma once

#include <QDialog>
#include <QString>

namespace kestrelux::gui {

// The question before File > Import changes anything: what it will change and what is good to know,
// with the buttons Import (accepts) and Cancel. The texts scroll in an area that fits the screen,
// however many servers and notes a file brings; they are shown as plain text, never as markup.
class ImportPreview : public QDialog {
    Q_OBJECT

public:
    // An empty informative text shows nothing below the text.
    ImportPreview(QWidget* parent, const QString& title, const QString& text, const QString& informativeText);
};

}  // namespace kestrelux::gui
