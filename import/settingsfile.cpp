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

// Empty for a regular file.
QString refusedKind(const QString& path, mode_t mode)
{
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode))
        return QCoreApplication::translate("SettingsImport",
                                           "%1 is a folder. Choose the settings file in it.")
            .arg(path);
    return QCoreApplication::translate(
               "SettingsImport", "%1 is not a file but a device, a pipe or a socket. Choose a settings file.")
        .arg(path);
}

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
    const QByteArray name = QFile::encodeName(path);
    // The kind first: opening a pipe for reading would wait for a writer, a socket cannot be opened.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        result.error = QCoreApplication::translate("SettingsImport", "%1 could not be opened: %2")
                           .arg(path, systemText(errno));
        return result;
    }
    result.error = refusedKind(path, info.st_mode);
    if (!result.error.isEmpty()) return result;
    // Non-blocking, and asked again on the open file: the path may have been replaced meanwhile.
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        result.error = QCoreApplication::translate("SettingsImport", "%1 could not be opened: %2")
                           .arg(path, systemText(errno));
        return result;
    }
    if (::fstat(file.get(), &info) != 0) {
        result.error = QCoreApplication::translate("SettingsImport", "%1 could not be read: %2")
                           .arg(path, systemText(errno));
        return result;
    }
    result.error = refusedKind(path, info.st_mode);
    if (!result.error.isEmpty()) return result;
    if (info.st_size > kMaxSettingsBytes) {
        result.error = tooLargeText(info.st_size);
        return result;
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
        if (filled == result.data.size()) {
            if (filled > kMaxSettingsBytes) break;
            result.data.resize(kMaxSettingsBytes + 1);
        }
        if (givenUp()) return result;
        const qsizetype piece = std::min(result.data.size() - filled, kSettingsReadBytes);
        const ssize_t n = ::read(file.get(), result.data.data() + filled, static_cast<size_t>(piece));
        // A read the disk held may end after the program has: nothing more is done then, not even a
        // translated error.
        if (givenUp()) return result;
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            result.data.clear();
            result.error = QCoreApplication::translate("SettingsImport", "%1 could not be read: %2")
                               .arg(path, systemText(error));
            return result;
        }
        filled += n;
    }
    if (filled > kMaxSettingsBytes) {
        result.data.clear();
        result.error = tooLargeText(filled);
        return result;
    }
    result.data.truncate(filled);
    result.data.squeeze();
    return result;
}

Result readImportFile(const QString& path, const Cancellation* cancellation)
{
    FileContents file = readSettingsFile(path, cancellation);
    // Given up: the window has gone on, and may be going away.
    if (file.cancelled || (cancellation && cancellation->isCancelled())) return {};
    if (!file.error.isEmpty()) {
        Result refused;
        refused.error = file.error;
        return refused;
    }
    return read(file.data);
}

}  // namespace kestrelux::SettingsImport
