/*
 * Loads pictures from disk within limits. readWholeFile brings the whole file into memory in 64
 * KiB pieces, checking the cancellation between them and refusing directories and files over 256
 * MiB, so decoders only ever see memory. loadImage then tries the decoder named by the file's
 * suffix. If that fails it falls back to decodeFromContent, which guesses the format from the
 * bytes and caps both the allocation and the side length. decodeWithImagePlugins skips the suffix
 * step, and every path reports through a Message that is emptied on success.
 */
#include "app/imageloading.h"

#include "engine/cancellation.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestrelux::gui {

namespace {

constexpr int kLargestSidePixels = 16384;
constexpr int kAllocationLimitMb = 1024;  // a 16384 x 16384 picture at 4 bytes a pixel

// Palette pictures stay palette pictures when Qt scales them: a 1-bit cover would become a black and
// white dither in every thumbnail. Callers scale what they get, so they get true colour.
QImage trueColour(QImage image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        // Pictures with alpha become ARGB32, the others RGB32.
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    default:
        return image;
    }
}

constexpr qint64 kLargestFileBytes = 256LL * 1024 * 1024;
constexpr qint64 kReadPieceBytes = 64 * 1024;

// The whole file, read in pieces with a look at the cancel between them. Qt's decoders are probed under
// one lock of the whole process: they must only ever read memory, or a slow disk would hold every
// picture that any thread loads meanwhile, the window's icons among them.
std::optional<QByteArray> readWholeFile(const QString& path, Message& error, const Cancellation* cancellation)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = systemErrorText(errno);
        return std::nullopt;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = systemErrorText(errno);
        return std::nullopt;
    }
    // A directory opens read-only without error, so only fstat can refuse it, here reported as
    // EISDIR.
    if (S_ISDIR(info.st_mode)) {
        error = systemErrorText(EISDIR);
        return std::nullopt;
    }
    // The size from fstat rejects large files early; the loop still caps what is actually read, as
    // a file may grow after this check.
    if (info.st_size > kLargestFileBytes) {
        // kLargestFileBytes >> 20 turns bytes into MB: 256.
        error = Message(KX_MSG("the file is larger than %1 MB"), {std::to_string(kLargestFileBytes >> 20)});
        return std::nullopt;
    }
    QByteArray data;
    // Example: a 100 KiB file reads 64 KiB, then 36 KiB, then 0, and is returned as 100 KiB; each
    // piece first grows the array by 64 KiB and then shrinks it to what was read.
    for (;;) {
        if (cancellation && cancellation->isCancelled()) {
            error = systemErrorText(ECANCELED);
            return std::nullopt;
        }
        const qsizetype filled = data.size();
        if (filled >= kLargestFileBytes) {
            error =
                Message(KX_MSG("the file is larger than %1 MB"), {std::to_string(kLargestFileBytes >> 20)});
            return std::nullopt;
        }
        data.resize(filled + kReadPieceBytes);
        const ssize_t n = ::read(fd, data.data() + filled, static_cast<size_t>(kReadPieceBytes));
        if (n < 0 && errno == EINTR) {
            // An interrupted read is undone and tried again.
            data.resize(filled);
            continue;
        }
        if (n < 0) {
            error = systemErrorText(errno);
            return std::nullopt;
        }
        data.resize(filled + n);
        if (n == 0) return data;
    }
}

QImage decodeFromContent(const QByteArray& data, Message& error)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Only the bytes decide the format, not the file name.
    reader.setDecideFormatFromContent(true);
    // In megabytes; reads that would need more fail instead of allocating.
    reader.setAllocationLimit(kAllocationLimitMb);
    if (!reader.canRead()) {
        error = Message(KX_MSG("not an image format this computer can read"));
        return {};
    }
    // Also refuses a zero or negative side.
    const auto tooLarge = [](const QSize& size) {
        return size.width() < 1 || size.height() < 1 || size.width() > kLargestSidePixels ||
               size.height() > kLargestSidePixels;
    };
    const QSize announced = reader.size();
    // The header's size is checked before decoding, so an oversized picture is refused without
    // being decoded; formats that announce no size are checked afterwards.
    if (announced.isValid() && tooLarge(announced)) {
        error = Message(KX_MSG("the image is %1 x %2 pixels, too large"),
                        {std::to_string(announced.width()), std::to_string(announced.height())});
        return {};
    }
    QImage image = reader.read();
    if (image.isNull()) {
        // Tells an unknown format apart from a known format that failed to decode.
        error = Message(reader.error() == QImageReader::UnsupportedFormatError
                            ? KX_MSG("not an image format this computer can read")
                            : KX_MSG("the image is damaged"));
        return {};
    }
    if (tooLarge(image.size())) {
        error = Message(KX_MSG("the image is %1 x %2 pixels, too large"),
                        {std::to_string(image.width()), std::to_string(image.height())});
        return {};
    }
    error = Message();
    // Always ARGB32 here, unlike the suffix path, which converts only palette formats.
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

QImage loadImage(const QString& path, Message& error, const Cancellation* cancellation)
{
    if (path.isEmpty()) {
        error = Message(KX_MSG("no file"));
        return {};
    }
    const std::optional<QByteArray> data = readWholeFile(path, error, cancellation);
    if (!data) return {};
    // The format from the file name first, as for a file.
    QBuffer buffer;
    buffer.setData(*data);
    buffer.open(QIODevice::ReadOnly);
    // The lower-cased suffix names the format, e.g. "Cover.JPG" gives "jpg"; an unknown or wrong
    // suffix makes this reader fail and hands over to the content path.
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    if (reader.canRead()) {
        QImage image = reader.read();
        if (!image.isNull()) {
            error = Message();
            return trueColour(std::move(image));
        }
    }
    // The data is decoded again from the start through a new buffer.
    return decodeFromContent(*data, error);
}

QImage decodeWithImagePlugins(const QString& path, Message& error, const Cancellation* cancellation)
{
    const std::optional<QByteArray> data = readWholeFile(path, error, cancellation);
    if (!data) return {};
    return decodeFromContent(*data, error);
}

// Missing paths and refused access get their own wording; any other errno, such as ECANCELED from
// a cancelled read, is shown by number.
Message systemErrorText(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return Message(KX_MSG("file not found"));
    case EACCES:
    case EPERM:
    case EISDIR:
        return Message(KX_MSG("access denied"));
    default:
        return Message(KX_MSG("System error %1"), {std::to_string(code)});
    }
}

}  // namespace kestrelux::gui
