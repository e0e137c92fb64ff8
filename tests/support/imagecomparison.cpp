/*
 * Compares video frames with reference images. differingRegion bounds the pixels that differ
 * strongly, and meanDifference averages the difference per colour channel. decodeRegion has ffmpeg
 * crop every n-th frame of a recording to a region and returns those frames as QImages. Both
 * comparisons walk a's size, so b must be at least as large.
 */
#include "tests/support/imagecomparison.h"

#include "tests/support/peerprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qwtest {

namespace {

// Sum of the absolute differences of the three colour values.
int colourDistance(QRgb p, QRgb q)
{
    // Ranges from 0 to 765, and alpha is ignored.
    return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
}

}  // namespace

QRect differingRegion(const QImage& a, const QImage& b)
{
    QRect region;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (colourDistance(a.pixel(x, y), b.pixel(x, y)) > 96) region |= QRect(x, y, 1, 1);
    if (region.isEmpty()) return region;
    // Widens the box to whole 2x2 blocks: left and top drop to even, right and bottom rise to odd,
    // so columns 3 to 6 become 2 to 7.
    return QRect(QPoint(region.left() & ~1, region.top() & ~1),
                 QPoint(region.right() | 1, region.bottom() | 1));
}

double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += colourDistance(a.pixel(x, y), b.pixel(x, y));
    // Dividing by three channels gives a mean per channel, between 0 and 255.
    return sum / (3.0 * a.width() * a.height());
}

std::vector<QImage> decodeRegion(const std::string& recording, const QRect& region, const TempDir& dir,
                                 int every)
{
    const std::string raw = dir.file("region.rgb");
    const auto [code, output] = runCommand(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", recording, "-an", "-fps_mode", "passthrough", "-vf",
         "select=not(mod(n\\," + std::to_string(every) + ")),crop=" + std::to_string(region.width()) + ":" +
             std::to_string(region.height()) + ":" + std::to_string(region.x()) + ":" +
             std::to_string(region.y()),
         "-pix_fmt", "bgra", "-f", "rawvideo", raw});
    // A failure is recorded without stopping the test; whatever file exists is still read.
    EXPECT_EQ(code, 0) << output;
    const std::string bytes = readFile(raw);
    const size_t frameBytes = static_cast<size_t>(region.width()) * region.height() * 4;
    std::vector<QImage> frames;
    // A trailing partial frame is ignored.
    for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        // bgra is QImage's 32-bit RGB layout in memory
        const QImage view(reinterpret_cast<const uchar*>(bytes.data() + at), region.width(), region.height(),
                          region.width() * 4, QImage::Format_RGB32);
        // The copy owns its pixels, whereas the view points into bytes that are freed on return.
        frames.push_back(view.copy());
    }
    return frames;
}

}  // namespace qwtest
