#pragma once

#include "engine/message.h"

#include <QImage>
#include <QString>

namespace kestrelux {
class Cancellation;
}

namespace kestrelux::gui {

// Reads a cover, logo or picture, palette pictures converted to true colour. Null on failure, with
// error saying why ("file not found", translated where it is shown); error is empty on success. Any
// thread. The file (at most 256 MB) is read into memory in pieces before anything decodes it, and a
// cancel is seen between two pieces, so that a slow disk or a large picture gives up soon.
QImage loadImage(const QString& path, Message& error, const Cancellation* cancellation = nullptr);

// The second attempt of loadImage alone: reads the file as loadImage does, detects the format from the
// content and names the first thing that fails. The image is 32-bit ARGB.
QImage decodeWithImagePlugins(const QString& path, Message& error, const Cancellation* cancellation = nullptr);

// The reason text of a system error code (errno) met while opening a picture.
Message systemErrorText(int code);

}  // namespace kestrelux::gui
