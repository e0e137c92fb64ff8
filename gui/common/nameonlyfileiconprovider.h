#pragma once

#include <QFileIconProvider>

namespace kestrelux::gui {

// A file dialog's icons and type names from the file's name alone. Qt's own provider reads the start of
// each file it shows to tell its type: a file on a slow or hung disk would hold the dialog, the window
// with it, and the dialog's close, which waits for its file information thread. The GUI thread and that
// thread call it.
class NameOnlyFileIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

}  // namespace kestrelux::gui
