/*
 * Installs one event filter per root on combo and spin boxes. The filter passes a wheel turn over
 * an unfocused box to the scroll area around it instead of to the box.
 */
#include "gui/settings/wheelguard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace kestrelux::gui {

namespace {

bool isGuarded(const QObject* widget)
{
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

}  // namespace

WheelGuard* WheelGuard::of(QWidget* root)
{
    // A direct child of root is reused, so repeated calls share one guard, which root deletes
    // along with itself.
    if (auto* existing = root->findChild<WheelGuard*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new WheelGuard(root);
}

void WheelGuard::guard(QWidget* root)
{
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (isGuarded(widget)) guardBox(root, widget);
}

void WheelGuard::guardBox(QWidget* root, QWidget* box)
{
    // With StrongFocus, a wheel turn alone never gives the box focus, so the next turn cannot
    // change it.
    box->setFocusPolicy(Qt::StrongFocus);
    WheelGuard* guard = of(root);
    // Removed first so that a box guarded twice, by guardBox and then by guard, holds the filter
    // only once.
    box->removeEventFilter(guard);
    box->installEventFilter(guard);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
    auto* box = static_cast<QWidget*>(watched);
    if (box->hasFocus()) return false;
    // Handed to the nearest scroll area around the box, so that the page scrolls under the pointer.
    for (QWidget* above = box->parentWidget(); above; above = above->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(above);
        if (!area) continue;
        QScrollBar* bar = area->verticalScrollBar();
        if (!bar || !bar->isVisible()) continue;  // nothing to scroll here: perhaps further out
        QApplication::sendEvent(bar, event);
        return true;
    }
    // The wheel is swallowed even when no scroll bar takes it, so the wheel never changes an
    // unfocused box.
    return true;
}

}  // namespace kestrelux::gui
