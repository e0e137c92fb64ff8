#include "gui/settings/pageutils.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>

namespace kestrelux::gui {

namespace {

constexpr int kScreenMarginWidth = 40;
constexpr int kScreenMarginHeight = 70;  // room for the title bar and a task bar

}  // namespace

QScrollArea* scrollPage(QWidget* page)
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(page);
    return area;
}

void resizeToScreen(QWidget* window, QSize wanted)
{
    QScreen* screen =
        window->parentWidget() ? window->parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    const int width =
        std::max(std::min(wanted.width(), available.width() - kScreenMarginWidth), window->minimumWidth());
    const int height = std::max(std::min(wanted.height(), available.height() - kScreenMarginHeight),
                                window->minimumHeight());
    window->resize(width, height);
}

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace kestrelux::gui
