#include "gui/settings/hotkeyedit.h"

namespace kestrelux::gui {

void HotkeyEdit::keyPressEvent(QKeyEvent* event)
{
    QKeySequenceEdit::keyPressEvent(event);
    const QKeySequence recorded = keySequence();
    if (recorded.isEmpty()) return;  // a modifier alone: still recording
    // clear() first, so that setting the same first combination ends the recording and is reported
    const QKeySequence first(recorded[0]);
    clear();
    setKeySequence(first);
}

}  // namespace kestrelux::gui
