/*
 * Helpers that shape the settings dialog's pages. scrollPage wraps a page in a scroll area that
 * only scrolls vertically. resizeToContent works out a dialog size from that page's hints and
 * passes it to resizeToScreen, which clamps it to the parent's screen. narrowCombo and
 * wrappedLabel keep long texts from widening a page.
 */
#include "gui/settings/pageutils.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace kestrelux::gui {

namespace {

constexpr int kScreenMarginWidth = 40;
constexpr int kScreenMarginHeight = 70;  // room for the title bar and a task bar
constexpr int kComboMinimumChars = 16;

}  // namespace

QScrollArea* scrollPage(QWidget* page)
{
    // Created without a parent; the caller's layout takes ownership when it adds the area.
    auto* area = new QScrollArea;
    // The page follows the area's width, so with the horizontal bar off, enough width has to come
    // from resizeToContent.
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
    // Example: available 1920 x 1040, wanted 2000 x 1200, minimum 0: the window gets 1880 x 970. A
    // minimum larger than the screen still wins.
    const int width =
        std::max(std::min(wanted.width(), available.width() - kScreenMarginWidth), window->minimumWidth());
    const int height = std::max(std::min(wanted.height(), available.height() - kScreenMarginHeight),
                                window->minimumHeight());
    window->resize(width, height);
}

void resizeToContent(QWidget* dialog, QScrollArea* area)
{
    QWidget* content = area->widget();
    // Room for the vertical scroll bar, which appears when the content is clamped lower than it
    // wants.
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    const QMargins margins = dialog->layout() ? dialog->layout()->contentsMargins() : QMargins();
    const int frame = 2 * area->frameWidth();
    const QSize wanted = content->sizeHint().expandedTo(content->minimumSizeHint());
    // Combo boxes that keep a page narrow hint less than their longest entry: here they show it whole.
    int comboExtra = 0;
    for (const QComboBox* combo : content->findChildren<QComboBox*>()) {
        int longest = 0;
        for (int i = 0; i < combo->count(); ++i)
            longest = std::max(longest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
        QStyleOptionComboBox option;
        option.initFrom(combo);
        const int needed =
            combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(longest, 0), combo).width();
        // Only the largest shortfall of any one combo is added, not their sum.
        comboExtra = std::max(comboExtra, needed - combo->sizeHint().width());
    }
    const int width = wanted.width() + comboExtra + bar + frame + margins.left() + margins.right();
    // Swaps the area's own share of the dialog's height hint for the content's full height,
    // keeping the room for the buttons and margins.
    const int height = dialog->sizeHint().height() - area->sizeHint().height() + wanted.height() + frame;
    QScreen* screen =
        dialog->parentWidget() ? dialog->parentWidget()->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() - kScreenMarginWidth : width;
    // Capped at the screen width so the minimum never pushes the dialog off the screen; it is set
    // before the resize, whose clamp honours it.
    dialog->setMinimumWidth(std::min(width, room));
    resizeToScreen(dialog, QSize(width, height));
}

QComboBox* narrowCombo(const QString& objectName, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(kComboMinimumChars);
    return combo;
}

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace kestrelux::gui
