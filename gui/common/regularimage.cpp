#include "gui/common/regularimage.h"

#include "app/imageloading.h"

#include <QFileInfo>

namespace kestrelux::gui {

QImage loadRegularImage(const QString& path, Message& error, const Cancellation* cancellation)
{
    const QFileInfo info(path);
    // exists() and isFile() only look (stat), they never open the file.
    if (!path.isEmpty() && info.exists() && !info.isFile()) {
        error = Message(info.isDir() ? KX_MSG("a folder, not a picture") : KX_MSG("not a regular file"));
        return {};
    }
    return loadImage(path, error, cancellation);
}

}  // namespace kestrelux::gui
