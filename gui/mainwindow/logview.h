#pragma once

#include <QPlainTextEdit>

namespace kestrelux::gui {

// The window's log: read-only lines that stay at the newest one, as a terminal does, unless the user has
// scrolled up to read; then their place is kept until they scroll back to the end. Qt's own test for
// "at the end" fails once the view's height or a wrapped line's rows change, and its page keys move the
// scroll bar with its signals blocked, so the view compares the scroll bar with where it last put it.
// GUI thread only.
class LogView final : public QPlainTextEdit {
public:
    explicit LogView(QWidget* parent = nullptr);

    void appendLine(const QString& line);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Whether the view still follows: it is at the end, or where it last put itself (the range grew under
    // it). Anywhere else the user has scrolled.
    bool following();
    void scrollToNewest();

    bool m_following = true;
    int m_placedAt = 0;  // the scroll value scrollToNewest last set
};

}  // namespace kestrelux::gui
