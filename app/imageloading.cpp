#include "app/imageloading.h"

#include "engine/cancellation.h"

#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <fcntl.h>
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
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    default:
        return image;
    }
}

// A file whose reads fail once the load is cancelled; the decoders read it piece by piece.
class CancellableFile final : public QFile {
public:
    explicit CancellableFile(const Cancellation* cancellation) : m_cancellation(cancellation) {}
    CancellableFile(const QString& path, const Cancellation* cancellation)
        : QFile(path), m_cancellation(cancellation)
    {
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_cancellation && m_cancellation->isCancelled()) return -1;
        return QFile::readData(data, maxSize);
    }

private:
    const Cancellation* const m_cancellation;
};

}  // namespace

QImage loadImage(const QString& path, Message& error, const Cancellation* cancellation)
{
    if (path.isEmpty()) {
        error = Message(KX_MSG("no file"));
        return {};
    }
    // Given a QFile, the reader still takes the format from the file name first.
    CancellableFile file(path, cancellation);
    QImageReader reader(&file);
    if (reader.canRead()) {
        QImage image = reader.read();
        if (!image.isNull()) {
            error = Message();
            return trueColour(std::move(image));
        }
    }
    return decodeWithImagePlugins(path, error, cancellation);
}

QImage decodeWithImagePlugins(const QString& path, Message& error, const Cancellation* cancellation)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = systemErrorText(errno);
        return {};
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        error = systemErrorText(EISDIR);
        return {};
    }
    CancellableFile file(cancellation);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = systemErrorText(EIO);
        return {};
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    if (!reader.canRead()) {
        error = Message(KX_MSG("not an image format this computer can read"));
        return {};
    }
    const auto tooLarge = [](const QSize& size) {
        return size.width() < 1 || size.height() < 1 || size.width() > kLargestSidePixels ||
               size.height() > kLargestSidePixels;
    };
    const QSize announced = reader.size();
    if (announced.isValid() && tooLarge(announced)) {
        error = Message(KX_MSG("the image is %1 x %2 pixels, too large"),
                        {std::to_string(announced.width()), std::to_string(announced.height())});
        return {};
    }
    QImage image = reader.read();
    if (image.isNull()) {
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
    return image.convertToFormat(QImage::Format_ARGB32);
}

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
