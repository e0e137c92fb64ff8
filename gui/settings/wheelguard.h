#pragma once

#include <QObject>

class QWidget;

namespace kestrelux::gui {

// Keeps the mouse wheel from changing a combo or spin box that the user is only scrolling past: such
// a box takes keyboard focus only by a click or Tab, and takes the wheel only while it has focus;
// otherwise the wheel scrolls the scroll area around it. GUI thread only.
class WheelGuard final : public QObject {
    Q_OBJECT

public:
    // Guards every combo and spin box below root, now; the guard lives as long as root.
    static void guard(QWidget* root);
    // Guards one more box (a row added later) with root's guard.
    static void guardBox(QWidget* root, QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QObject* parent) : QObject(parent) {}
    static WheelGuard* of(QWidget* root);
};

}  // namespace kestrelux::gui
