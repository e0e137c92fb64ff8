/*
 * Reads a settings file from disk with POSIX calls, refusing anything that is not a regular file
 * or is larger than kMaxSettingsBytes. readSettingsFile fills a FileContents with either the data
 * or a failure kind plus errno. refusalText words that failure, and recognise either returns the
 * refusal or hands readable data on to read. A Cancellation, when given, is polled around every
 * read.
 */
#include "import/settingsfile.h"

#include "engine/cancellation.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelux::SettingsImport {

QString tooLargeText(qint64 bytes)
{
    const QLocale locale;
    // The file's size is shown with one decimal and the limit with none.
    return QCoreApplication::translate(
               "SettingsImport",
               "This file (%1) is too large to be a settings file; settings files are at most %2.")
        .arg(locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat),
             locale.formattedDataSize(kMaxSettingsBytes, 0, QLocale::DataSizeTraditionalFormat));
}

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

FileFailure refusedKind(mode_t mode)
{
    if (S_ISREG(mode)) return FileFailure::None;
    return S_ISDIR(mode) ? FileFailure::Folder : FileFailure::NotAFile;
}

// Owns a file descriptor and closes it on every return path of readSettingsFile. Copying is
// deleted, so the descriptor is never closed twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

FileContents readSettingsFile(const QString& path, const Cancellation* cancellation)
{
    FileContents result;
    // Clears any partial data so a failure never carries bytes, then returns a copy of result for
    // the caller to return.
    const auto failed = [&result](FileFailure failure, int systemError = 0) {
        result.data.clear();
        result.failure = failure;
        result.systemError = systemError;
        return result;
    };
    const QByteArray name = QFile::encodeName(path);
    // The kind first: opening a pipe for reading would wait for a writer, a socket cannot be opened.
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(name.constData(), &info) != 0) return failed(FileFailure::CannotOpen, errno);
    if (const FileFailure kind = refusedKind(info.st_mode); kind != FileFailure::None) return failed(kind);
    // Non-blocking, and asked again on the open file: the path may have been replaced meanwhile.
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return failed(FileFailure::CannotOpen, errno);
    if (::fstat(file.get(), &info) != 0) return failed(FileFailure::CannotRead, errno);
    if (const FileFailure kind = refusedKind(info.st_mode); kind != FileFailure::None) return failed(kind);
    // TooLarge keeps the measured size for the message; failed does not reset size.
    if (info.st_size > kMaxSettingsBytes) {
        result.size = info.st_size;
        return failed(FileFailure::TooLarge);
    }

    // One byte more than the file's size tells a file that grew since it was measured; it may still
    // grow up to one byte past the limit, which refuses it.
    result.data.resize(static_cast<qsizetype>(info.st_size) + 1);
    qsizetype filled = 0;
    const auto givenUp = [&] {
        if (!cancellation || !cancellation->isCancelled()) return false;
        result.data.clear();
        result.cancelled = true;
        return true;
    };
    for (;;) {
        // The buffer is full. Example with limit L: a file measured at 100 bytes gets a buffer of
        // 101. If a read still fills byte 101, the file grew, and the buffer is enlarged once to L
        // + 1. Filling that too means more than L bytes, so the loop stops and the file is
        // refused.
        if (filled == result.data.size()) {
            if (filled > kMaxSettingsBytes) break;
            result.data.resize(kMaxSettingsBytes + 1);
        }
        if (givenUp()) return result;
        // Reading at most kSettingsReadBytes at once keeps cancellation polled between pieces,
        // even on a large file.
        const qsizetype piece = std::min(result.data.size() - filled, kSettingsReadBytes);
        const ssize_t n = ::read(file.get(), result.data.data() + filled, static_cast<size_t>(piece));
        // A cancelled read discards what arrived. cancelled stays set with failure None, which
        // recognise checks first.
        if (givenUp()) return result;
        // A read of zero bytes means end of file.
        if (n == 0) break;
        if (n < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR) continue;
            return failed(FileFailure::CannotRead, errno);
        }
        filled += n;
    }
    if (filled > kMaxSettingsBytes) {
        result.size = filled;
        return failed(FileFailure::TooLarge);
    }
    // truncate drops the spare byte and any unfilled room, and squeeze then releases the capacity.
    result.data.truncate(filled);
    result.data.squeeze();
    return result;
}

QString refusalText(const QString& path, const FileContents& file)
{
    switch (file.failure) {
    case FileFailure::None:
        return {};
    case FileFailure::CannotOpen:
        return QCoreApplication::translate("SettingsImport", "%1 could not be opened: %2")
            .arg(path, systemText(file.systemError));
    case FileFailure::CannotRead:
        return QCoreApplication::translate("SettingsImport", "%1 could not be read: %2")
            .arg(path, systemText(file.systemError));
    case FileFailure::Folder:
        return QCoreApplication::translate("SettingsImport",
                                           "%1 is a folder. Choose the settings file in it.")
            .arg(path);
    case FileFailure::NotAFile:
        return QCoreApplication::translate(
                   "SettingsImport",
                   "%1 is not a file but a device, a pipe or a socket. Choose a settings file.")
            .arg(path);
    case FileFailure::TooLarge:
        return tooLargeText(file.size);
    }
    return {};
}

Result recognise(const QString& path, const FileContents& file)
{
    // A cancelled read yields an empty Result, with neither servers nor an error.
    if (file.cancelled) return {};
    if (file.failure != FileFailure::None) {
        Result refused;
        refused.error = refusalText(path, file);
        return refused;
    }
    return read(file.data);
}

}  // namespace kestrelux::SettingsImport
