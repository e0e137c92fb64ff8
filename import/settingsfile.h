#pragma once

#include "import/settingsimport.h"

#include <QByteArray>
#include <QString>

namespace kestrelux {
class Cancellation;
}

// Reading the settings file the user chose. The only file of the import that talks to the system.
namespace kestrelux::SettingsImport {

// Larger files are refused before a byte is read: the largest real settings file has a few hundred KB.
constexpr qsizetype kMaxSettingsBytes = 1024 * 1024;

// Why a file of that many bytes is refused; translated.
QString tooLargeText(qint64 bytes);

// A file is read in pieces of this size, so that a cancel is seen between two of them.
constexpr qsizetype kSettingsReadBytes = 64 * 1024;

struct FileContents {
    QByteArray data;  // at most kMaxSettingsBytes
    QString error;    // translated, naming the path; empty on success
    bool cancelled = false;  // given up: data and error are empty
};

// Never blocks on what is not a regular file: a folder, a device (/dev/zero), a pipe or a socket is
// refused by its kind before anything is read; a regular file by its size before it is read, and no
// more than the limit is ever read (a file that grows meanwhile is refused too). Any thread. Once
// cancelled, it reads no further piece and returns without touching anything but its own result.
FileContents readSettingsFile(const QString& path, const Cancellation* cancellation = nullptr);

// The file read and recognised: its refusal, or what its reader found; an empty result once cancelled.
// Any thread; the window runs it on a thread of its own, so that a slow disk or a large file never holds
// up its events.
Result readImportFile(const QString& path, const Cancellation* cancellation = nullptr);

}  // namespace kestrelux::SettingsImport
