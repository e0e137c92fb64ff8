// Covers stored as 1-bit palette PNGs look as they do in true colour: in the now-playing thumbnail and
// in the video picture, not as a black-and-white dither of the scaled-down palette picture.
#include "tests/gui/windowfixture.h"

#include "engine/videopicture.h"
#include "engine/videorenderer.h"
#include "gui/common/regularimage.h"

#include <QLabel>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// The same picture twice: a 1-bit palette PNG and a 24-bit one. Two colours in stripes and squares
// narrower than the thumbnail's pixels, so that scaling down mixes them.
struct CoverPair {
    QString palette;
    QString trueColour;
};

CoverPair writeCovers(const qwtest::TempDir& dir, const std::string& paletteName, const std::string& rgbName)
{
    QImage picture(120, 120, QImage::Format_Mono);
    picture.setColorTable({qRgb(200, 30, 30), qRgb(20, 160, 170)});
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, y < 60 ? (x / 2) % 2 : ((x / 3 + y / 3) % 2));
    const CoverPair covers{QString::fromStdString(dir.file(paletteName)),
                           QString::fromStdString(dir.file(rgbName))};
    EXPECT_TRUE(picture.save(covers.palette, "PNG"));
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB888).save(covers.trueColour, "PNG"));
    // IHDR: bit depth 1, colour type 3 (palette); and 8 bits of colour type 2 (RGB).
    const std::string palette = qwtest::readFile(covers.palette.toStdString());
    const std::string rgb = qwtest::readFile(covers.trueColour.toStdString());
    EXPECT_TRUE(palette.size() > 26 && palette[24] == 1 && palette[25] == 3);
    EXPECT_TRUE(rgb.size() > 26 && rgb[24] == 8 && rgb[25] == 2);
    return covers;
}

// The largest difference of one colour channel over two pictures of the same size.
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return 256;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y), q = right.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

TEST(CoverPictures, AOneBitPaletteCoverShowsInTheThumbnailAsItsTrueColourTwin)
{
    qwtest::TempDir temp;
    // The thumbnail's tool tip picture goes to the temporary folder: this test's own.
    const char* tmp = std::getenv("TMPDIR");
    const std::optional<std::string> oldTmp = tmp ? std::optional<std::string>(tmp) : std::nullopt;
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    const auto restoreTmp = qScopeGuard([&oldTmp] {
        if (oldTmp)
            ::setenv("TMPDIR", oldTmp->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    });

    const CoverPair covers = writeCovers(temp, "Mono Band - Palette.png", "Rgb Band - Twenty Four.png");
    qwtest::WindowSetup setup;
    const std::string nowPlaying = temp.file("nowplaying.txt");
    setup.config.metadata.source = "file";
    setup.config.metadata.filePath = nowPlaying;
    setup.config.metadata.filePattern.clear();
    setup.config.metadata.coverFolder = temp.path();
    setup.config.metadata.settleMs = 0;
    setup.config.recording.directory = temp.file("recordings");
    QDir().mkpath(QString::fromStdString(setup.config.recording.directory));
    auto window = setup.open();
    // Titles are taken while something records or streams.
    qwtest::recordButton(window.get())->click();
    ASSERT_TRUE(qwtest::recordButton(window.get())->isChecked())
        << qwtest::logText(window.get()).toStdString();

    QLabel* cover = nullptr;
    for (auto* label : window->findChildren<QLabel*>())
        if (label->accessibleName() == QLatin1String("Cover")) cover = label;
    ASSERT_TRUE(cover);
    const auto thumbnailOf = [&](const char* tags, const QString& path) {
        qwtest::writeFile(nowPlaying, tags);
        window->pollTitleSource();
        EXPECT_TRUE(qwtest::processUntil([&] { return qwtest::logHas(window.get(), "Cover: " + path); }))
            << qwtest::logText(window.get()).toStdString();
        return cover->pixmap().toImage();
    };
    const QImage fromPalette = thumbnailOf("ARTIST=Mono Band\nTITLE=Palette\n", covers.palette);
    window->show();
    qwtest::saveScreenshot(*window, "cover-from-palette-png.png");
    const QImage fromRgb = thumbnailOf("ARTIST=Rgb Band\nTITLE=Twenty Four\n", covers.trueColour);
    ASSERT_EQ(fromRgb.size(), QSize(44, 44));
    EXPECT_LE(largestDifference(fromPalette, fromRgb), 2);
    qwtest::recordButton(window.get())->click();
}

TEST(CoverPictures, AOneBitPaletteCoverDrawsTheVideoPictureAsItsTrueColourTwin)
{
    qwtest::TempDir temp;
    const CoverPair covers = writeCovers(temp, "palette.png", "rgb.png");
    const auto frameWith = [](const QString& path) {
        kestrelux::Message error;
        kestrelux::VideoPicture picture;
        picture.metadata.artist = "Band";
        picture.metadata.title = "Song";
        picture.cover = kestrelux::gui::loadRegularImage(path, error);
        EXPECT_FALSE(picture.cover.isNull()) << error.render();
        picture.equalizer = false;
        return kestrelux::renderVideoPicture(picture);
    };
    EXPECT_LE(largestDifference(frameWith(covers.palette), frameWith(covers.trueColour)), 2);
}

}  // namespace
