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

// Why a file was not read.
enum class FileFailure { None, CannotOpen, CannotRead, Folder, NotAFile, TooLarge };

// What reading a file found, without a word of text: the reading may run on a thread that outlives the
// program's translators and locale, so its failure is worded later, by refusalText.
struct FileContents {
    QByteArray data;  // at most kMaxSettingsBytes
    FileFailure failure = FileFailure::None;
    int systemError = 0;     // errno of CannotOpen and CannotRead
    qint64 size = 0;         // bytes of a file TooLarge
    bool cancelled = false;  // given up: data is empty and failure None
};

// Never blocks on what is not a regular file: a folder, a device (/dev/zero), a pipe or a socket is
// refused by its kind before anything is read; a regular file by its size before it is read, and no
// more than the limit is ever read (a file that grows meanwhile is refused too). Any thread; translates
// nothing and asks no locale. Once cancelled, it reads no further piece and returns without touching
// anything but its own result.
FileContents readSettingsFile(const QString& path, const Cancellation* cancellation = nullptr);

// Why the file at path was not read, naming the path; translated. Empty when it was read.
QString refusalText(const QString& path, const FileContents& file);

// The file's refusal, or what its reader found in its bytes; an empty result for a read given up.
// Translates: on the thread that shows it.
Result recognise(const QString& path, const FileContents& file);

}  // namespace kestrelux::SettingsImport
