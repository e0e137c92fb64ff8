#include "gui/common/nameonlyfileiconprovider.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace kestrelux::gui {

QIcon NameOnlyFileIconProvider::icon(const QFileInfo& info) const
{
    // isDir() only looks (stat); it never opens the file.
    return icon(info.isDir() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
}

QString NameOnlyFileIconProvider::type(const QFileInfo& info) const
{
    if (!info.isFile()) return QFileIconProvider::type(info);
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
}

}  // namespace kestrelux::gui
