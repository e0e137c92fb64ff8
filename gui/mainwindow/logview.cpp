#include "gui/mainwindow/logview.h"

#include <QScrollBar>

namespace kestrelux::gui {

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // New lines and relayouts (a wrapped line in a narrower view) change the range, not the value.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (following()) scrollToNewest();
    });
}

void LogView::appendLine(const QString& line)
{
    const bool follow = following();
    appendPlainText(line);
    if (follow) scrollToNewest();
}

void LogView::resizeEvent(QResizeEvent* event)
{
    const bool follow = following();
    QPlainTextEdit::resizeEvent(event);
    if (follow) scrollToNewest();
}

void LogView::showEvent(QShowEvent* event)
{
    const bool follow = following();
    QPlainTextEdit::showEvent(event);
    // Lines that came while the window was hidden in the tray.
    if (follow) scrollToNewest();
}

bool LogView::following()
{
    const QScrollBar* bar = verticalScrollBar();
    m_following = bar->value() >= bar->maximum() || (m_following && bar->value() == m_placedAt);
    return m_following;
}

void LogView::scrollToNewest()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
    m_placedAt = bar->value();
    m_following = true;
}

}  // namespace kestrelux::gui
