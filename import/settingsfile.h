#pragma once

#include <QByteArray>
#include <QString>

// Reading the settings file the user chose. The only file of the import that talks to the system.
namespace kestrelux::SettingsImport {

// Larger files are refused before a byte is read: no settings file comes near it.
constexpr qsizetype kMaxSettingsBytes = 8 * 1024 * 1024;

struct FileContents {
    QByteArray data;  // at most kMaxSettingsBytes
    QString error;    // translated, naming the path; empty on success
};

// Never blocks on what is not a regular file: a folder, a device (/dev/zero), a pipe or a socket is
// refused by its kind before anything is read; a regular file by its size before it is read, and no
// more than the limit is ever read (a file that grows meanwhile is refused too). GUI thread.
FileContents readSettingsFile(const QString& path);

}  // namespace kestrelux::SettingsImport
