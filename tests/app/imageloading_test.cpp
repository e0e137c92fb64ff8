/*
 * Tests loadImage and decodeWithImagePlugins, which turn a file into a QImage and report failures
 * as a kestrelux::Message whose render() is the user's text. Pictures are written with
 * QImageWriter in several formats, read back both ways, and checked by sampling each coloured
 * quarter. Missing, empty, damaged, oversized and non-image files are each checked for their exact
 * message. A last test maps errno values through systemErrorText to the same texts.
 */
#include "app/imageloading.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/support/tempdir.h"

#include <QImageWriter>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kestrelux::gui::decodeWithImagePlugins;
using kestrelux::gui::loadImage;

// A 16 x 12 picture of four coloured quarters: red, green, blue and white.
QImage quarterPicture()
{
    QImage image(16, 12, QImage::Format_RGB32);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The quarters split at x = 8 and y = 6, so the sample points (2,2), (13,2), (2,9) and
            // (13,9) lie well inside one colour each, away from the edges that lossy formats blur.
            const bool right = x >= 8;
            const bool bottom = y >= 6;
            image.setPixelColor(x, y,
                                bottom ? (right ? QColor(255, 255, 255) : QColor(0, 0, 255))
                                       : (right ? QColor(0, 255, 0) : QColor(255, 0, 0)));
        }
    }
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    // Alpha is not compared, so pictures read back with an opaque alpha channel still match.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string str(const QString& text)
{
    return text.toStdString();
}

TEST(ImageLoading, ReadsEveryFormatFromItsContent)
{
    struct Case {
        const char* format;
        const char* fileName;  // a wrong extension must not matter
        bool lossless;
    };
    const std::vector<Case> cases = {
        {"png", "cover.png", true},    {"bmp", "cover.bmp", true},     {"tiff", "cover.tif", true},
        {"webp", "cover.webp", false}, {"jpeg", "cover.jpg", false},   {"ppm", "cover.ppm", true},
        {"ico", "cover.ico", true},    {"png", "png-named.jpg", true},
    };
    const qwtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const QString path = QString::fromStdString(dir.file(c.fileName));
        QImageWriter writer(path, c.format);
        // Highest quality keeps webp and jpeg within the 40-level tolerance used below.
        writer.setQuality(100);
        ASSERT_TRUE(writer.write(quarterPicture())) << str(writer.errorString());
        for (const bool direct : {false, true}) {
            // Starting from "stale" checks that a successful load empties the message.
            kestrelux::Message error("stale");
            const QImage image = direct ? decodeWithImagePlugins(path, error) : loadImage(path, error);
            ASSERT_FALSE(image.isNull()) << error.render();
            EXPECT_TRUE(error.isEmpty());
            EXPECT_EQ(image.size(), QSize(16, 12));
            // Only the direct decoder promises ARGB32; the format loadImage returns is left open.
            if (direct) {
                EXPECT_EQ(image.format(), QImage::Format_ARGB32);
            }
            const int tolerance = c.lossless ? 0 : 40;
            EXPECT_TRUE(near(image.pixelColor(2, 2), QColor(255, 0, 0), tolerance));
            EXPECT_TRUE(near(image.pixelColor(13, 2), QColor(0, 255, 0), tolerance));
            EXPECT_TRUE(near(image.pixelColor(2, 9), QColor(0, 0, 255), tolerance));
            EXPECT_TRUE(near(image.pixelColor(13, 9), QColor(255, 255, 255), tolerance));
        }
    }
}

// A picture file whose header announces the size and whose pixels are missing.
std::string ppmHeader(int width, int height)
{
    // P6 magic, then width and height, then a maximum sample of 255, with no pixel bytes after it.
    return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}

TEST(ImageLoading, SaysWhyAFileCannotBeShown)
{
    const qwtest::TempDir dir;
    qwtest::writeFile(dir.file("empty.png"), "");
    qwtest::writeFile(dir.file("notes.png"), "These are not pixels.\n");
    // 20000 x 100 is 2,000,000 pixels and 20000 x 20000 is 400,000,000; the cases below expect
    // both to be refused as too large from the header alone.
    qwtest::writeFile(dir.file("wide.ppm"), ppmHeader(20000, 100));
    qwtest::writeFile(dir.file("huge.ppm"), ppmHeader(20000, 20000));
    qwtest::writeFile(dir.file("zero.ppm"), ppmHeader(0, 10));
    QImage valid = quarterPicture().scaled(64, 64);
    ASSERT_TRUE(valid.save(QString::fromStdString(dir.file("whole.png")), "PNG"));
    const std::string png = qwtest::readFile(dir.file("whole.png"));
    // Half of a valid PNG is still recognised as PNG, so it is reported as damaged rather than as
    // an unknown format.
    qwtest::writeFile(dir.file("cut.png"), png.substr(0, png.size() / 2));
    // 64 x 64 RGB pixels need 12288 bytes, but only 100 follow the header.
    qwtest::writeFile(dir.file("cut.ppm"), ppmHeader(64, 64) + std::string(100, '\x7f'));

    struct Case {
        std::string path;
        bool direct;  // the second attempt alone
        const char* error;
    };
    const std::vector<Case> cases = {
        {"", false, "no file"},
        {dir.file("missing.png"), false, "file not found"},
        {dir.file("missing/cover.png"), false, "file not found"},
        {dir.file("empty.png") + "/cover.png", false, "file not found"},
        {dir.path(), false, "access denied"},
        {dir.file("empty.png"), false, "not an image format this computer can read"},
        {dir.file("notes.png"), false, "not an image format this computer can read"},
        {dir.file("cut.png"), false, "the image is damaged"},
        {dir.file("cut.ppm"), false, "the image is damaged"},
        {dir.file("huge.ppm"), false, "the image is 20000 x 20000 pixels, too large"},
        {dir.file("wide.ppm"), true, "the image is 20000 x 100 pixels, too large"},
        {dir.file("zero.ppm"), true, "the image is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        kestrelux::Message error;
        const QString path = QString::fromStdString(c.path);
        const QImage image = c.direct ? decodeWithImagePlugins(path, error) : loadImage(path, error);
        EXPECT_TRUE(image.isNull());
        EXPECT_EQ(error.render(), c.error);
    }
}

TEST(ImageLoading, SystemErrorTexts)
{
    const std::vector<std::pair<int, const char*>> cases = {
        {ENOENT, "file not found"},        {ENOTDIR, "file not found"}, {EACCES, "access denied"},
        {EPERM, "access denied"},          {EISDIR, "access denied"},   {EIO, "System error 5"},
        {ENAMETOOLONG, "System error 36"},
    };
    // Codes without their own text fall back to "System error" and the number, so EIO gives
    // "System error 5".
    for (const auto& [code, text] : cases)
        EXPECT_EQ(kestrelux::gui::systemErrorText(code).render(), text) << code;
}

}  // namespace
