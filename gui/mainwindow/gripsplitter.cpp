/*
 * Supplies a QSplitter whose createHandle override installs custom handles. Each handle paints a
 * thin line with three dots and repaints on mouse enter and leave, so the dot colour follows
 * underMouse.
 */
#include "gui/mainwindow/gripsplitter.h"

#include <QPainter>
#include <QSplitterHandle>

namespace kestrelux::gui {

namespace {

class GripHandle final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void enterEvent(QEnterEvent* event) override
    {
        // Repaints now, since paintEvent picks the dot colour from underMouse.
        update();
        QSplitterHandle::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QSplitterHandle::leaveEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Integer half height plus 0.5 puts the one-pixel line on a pixel centre. For example,
        // height 9 gives y 4.5, so antialiasing does not smear the line over two rows.
        const double y = height() / 2 + 0.5;
        painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(QPointF(4, y), QPointF(width() - 4, y));
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(underMouse() ? QPalette::Highlight : QPalette::Dark));
        // Dots sit at the centre and 7 px to either side, each with a radius of 2 px.
        for (const int x : {width() / 2 - 7, width() / 2, width() / 2 + 7})
            painter.drawEllipse(QPointF(x, y), 2, 2);
    }
};

class GripSplitter final : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new GripHandle(orientation(), this); }
};

}  // namespace

QSplitter* makeGripSplitter(Qt::Orientation orientation, QWidget* parent)
{
    return new GripSplitter(orientation, parent);
}

}  // namespace kestrelux::gui
