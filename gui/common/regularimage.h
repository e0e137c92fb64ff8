#pragma once

#include "engine/message.h"

#include <QImage>
#include <QString>

namespace kestrelux {
class Cancellation;
}

namespace kestrelux::gui {

// Loads a cover, logo or picture only from a regular file: a path from a title text may name a FIFO
// or a device, whose open would wait for ever. Otherwise as loadImage; any thread.
QImage loadRegularImage(const QString& path, Message& error, const Cancellation* cancellation = nullptr);

}  // namespace kestrelux::gui
