#pragma once

#include <QImage>
#include <QString>

namespace kestrelux::gui {

// Reads a cover, logo or picture, palette pictures converted to true colour. Null on failure, with
// error saying why in English ("file not found"); error is empty on success. Any thread.
QImage loadImage(const QString& path, QString& error);

// The second attempt of loadImage alone: opens the file itself, detects the format from the content
// and names the first thing that fails. The image is 32-bit ARGB.
QImage decodeWithImagePlugins(const QString& path, QString& error);

// The reason text of a system error code (errno) met while opening a picture.
QString systemErrorText(int code);

}  // namespace kestrelux::gui
