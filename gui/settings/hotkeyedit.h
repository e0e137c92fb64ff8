#pragma once

#include <QKeySequenceEdit>

namespace kestrelux::gui {

// A key sequence editor for one global hotkey: it stops recording after the first key combination,
// where the plain editor would go on collecting up to four. GUI thread only.
class HotkeyEdit final : public QKeySequenceEdit {
public:
    using QKeySequenceEdit::QKeySequenceEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace kestrelux::gui
