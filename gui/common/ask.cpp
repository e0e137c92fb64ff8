/*
 * Asks a modal question with translated Yes and No buttons and reports whether Yes was clicked.
 */
#include "gui/common/ask.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kestrelux::gui {

bool ask(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QPushButton* yes = box.addButton(QCoreApplication::translate("Ask", "Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QCoreApplication::translate("Ask", "No"), QMessageBox::NoRole);
    // No is both the default and the escape button, so Enter, Escape and closing the box all
    // answer no.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

}  // namespace kestrelux::gui
