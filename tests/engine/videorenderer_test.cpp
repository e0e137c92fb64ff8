/*
 * Renders VideoPicture values with the real renderer and inspects the pixels. Colour classifiers
 * plus counting and bounding-box helpers locate the drawn parts, and each test compares their
 * positions and colours with layout arithmetic, sometimes after a PNG round trip. The equalizer
 * tests call drawEqualizer repeatedly on fresh black frames with one EqualizerBars, whose levels
 * and peaks carry over between calls, so the number of frames drawn decides the expected heights.
 */
#include "engine/videorenderer.h"

#include "tests/engine/guiapplicationenvironment.h"
#include "tests/support/tempdir.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace kestrelux {
namespace {

using PixelTest = std::function<bool(QColor)>;

// Round trip through PNG, as the picture would be inspected by hand.
QImage throughPng(const QImage& image)
{
    // The image is saved and reloaded before the temporary directory goes out of scope at return.
    qwtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("picture.png"));
    EXPECT_TRUE(image.save(path, "PNG"));
    QImage loaded(path);
    // Every rendered picture is expected to be 960 x 540.
    EXPECT_EQ(loaded.size(), QSize(960, 540));
    // Converting to RGB32 makes later pixelColor comparisons independent of the format the PNG
    // loads in.
    return loaded.convertToFormat(QImage::Format_RGB32);
}

// Only red, green and blue are compared, each within an absolute per-channel tolerance; alpha is
// ignored.
bool near(QColor actual, QColor expected, int tolerance = 3)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

int countPixels(const QImage& image, const QRect& area, const PixelTest& test)
{
    int count = 0;
    // Both loops include area.bottom() and area.right(), because QRect's bottom and right are
    // inclusive.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += test(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

QRect boundingBox(const QImage& image, const QRect& area, const PixelTest& test)
{
    // Uniting a null QRect with a pixel yields that pixel, so the box stays null only when no
    // pixel passes the test.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y))) box = box.united(QRect(x, y, 1, 1));
    return box;
}

bool isAccent(QColor c)
{
    // Accent means green above 90 and at least 50 more than red; blue is not checked.
    return c.green() > 90 && c.green() > c.red() + 50;
}
bool isBright(QColor c)
{
    // Requires all three channels above 150, which catches white and light text.
    return c.red() > 150 && c.green() > 150 && c.blue() > 150;
}

QImage solidImage(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(VideoRenderer, EmptyCardHasGradientGlowPlaceholderAndOnlyTheLabel)
{
    VideoPicture picture;  // card mode, level display on, nothing else
    const QImage image = throughPng(renderVideoPicture(picture));

    struct Point {
        int x, y;
        QColor colour;
        const char* what;
    };
    // Samples cover the background gradient, the glow, and the card's corners and side, each
    // compared within 4 per channel.
    const Point points[] = {
        {5, 2, QColor(20, 24, 34), "gradient top, outside the glow"},
        {5, 537, QColor(10, 13, 20), "gradient bottom"},
        {5, 270, QColor(15, 18, 27), "gradient middle"},
        {749, 97, QColor(23, 54, 53), "glow centre: accent at alpha 46 over the gradient"},
        {50, 94, QColor(40, 46, 60), "card top-left (card at top 84)"},
        {330, 374, QColor(24, 28, 38), "card bottom-right"},
        {20, 234, QColor(16, 20, 29), "left of the card"},
    };
    for (const Point& p : points)
        EXPECT_TRUE(near(image.pixelColor(p.x, p.y), p.colour, 4))
            << p.what << " at " << p.x << "," << p.y << ": "
            << image.pixelColor(p.x, p.y).name().toStdString();

    // The note is drawn in the accent in the middle of the card.
    EXPECT_GT(countPixels(image, QRect(90, 134, 200, 200), isAccent), 300);
    // "NOW PLAYING" alone, at top + 137, left-aligned at x 380.
    const QRect label = boundingBox(image, QRect(360, 100, 600, 420), isAccent);
    // ASSERT stops the test when no accent pixel exists, because the checks below would read a
    // null box.
    ASSERT_FALSE(label.isNull());
    EXPECT_GE(label.left(), 380);
    EXPECT_LE(label.left(), 384);
    // 221 is the card top 84 plus 137.
    EXPECT_GE(label.top(), 221);
    EXPECT_LE(label.bottom(), 221 + 20);
    // Searching from x 360 leaves out the card, so the note drawn inside it is not counted as
    // text.
    EXPECT_EQ(countPixels(image, QRect(360, 0, 600, 420), isBright), 0) << "no other text";
    EXPECT_EQ(countPixels(image, QRect(0, 0, 960, 80), isBright), 0) << "no heading";
}

TEST(VideoRenderer, CardTopFollowsHeadingAndLevelDisplay)
{
    struct Case {
        bool heading, equalizer;
        int top;
    };
    // Expected card tops for each combination; 84, with the level display and no heading, matches
    // the empty-card test.
    const Case cases[] = {{true, true, 124}, {false, true, 84}, {true, false, 144}, {false, false, 120}};
    for (const auto& c : cases) {
        VideoPicture picture;
        picture.cover = solidImage(50, 50, QColor(255, 0, 0));
        picture.equalizer = c.equalizer;
        if (c.heading) picture.slogan = QStringLiteral("The station");
        const QImage image = renderVideoPicture(picture);
        // The red cover fills the 300 x 300 card; find its rows in the card's middle column.
        const QRect card =
            boundingBox(image, QRect(190, 0, 1, 540), [](QColor col) { return col.red() > 240; });
        EXPECT_EQ(card.top(), c.top) << c.heading << c.equalizer;
        // The card is 300 rows tall, so with QRect's inclusive bottom it ends at top + 299.
        EXPECT_EQ(card.bottom(), c.top + 299) << c.heading << c.equalizer;
    }
}

TEST(VideoRenderer, FullCardPlacesEveryPart)
{
    VideoPicture picture;
    picture.cover = solidImage(400, 200, QColor(220, 30, 30));
    picture.logo = solidImage(432, 72, QColor(30, 30, 230));  // scaled to 216 x 36
    picture.stationTitle = QStringLiteral("Radio Quillon");
    picture.slogan = QStringLiteral("All day long");
    picture.metadata = {"Some Artist", "A Song", "The Album", "", "1999"};
    const QImage image = throughPng(renderVideoPicture(picture));

    // Logo: 216 x 36, right edge at 920, vertically centred in 28..100.
    const QRect logo =
        boundingBox(image, QRect(600, 0, 360, 120), [](QColor c) { return c.blue() > 200 && c.red() < 60; });
    // Centred in 28..100: 28 + (72 - 36) / 2 = 46, and right-aligned at 920 gives left 920 - 216 =
    // 704.
    EXPECT_EQ(logo, QRect(704, 46, 216, 36));
    // Station title right-aligned against 902 - 216 = 686, white.
    const QRect title =
        boundingBox(image, QRect(200, 30, 500, 44), [](QColor c) { return near(c, Qt::white, 40); });
    ASSERT_FALSE(title.isNull());
    // Title text must end at or left of 686, with up to 10 pixels of slack.
    EXPECT_LE(title.right(), 686);
    EXPECT_GE(title.right(), 676);
    // The blurred cover tints the background red.
    const QColor background = image.pixelColor(10, 270);
    // The tint is judged by red exceeding green by more than 15 at a background pixel left of the
    // card.
    EXPECT_GT(background.red(), background.green() + 15) << background.name().toStdString();
    // The card shows the cover, centre-cropped.
    EXPECT_TRUE(near(image.pixelColor(190, 124 + 150), QColor(220, 30, 30), 2));

    // Text column: label, artist, title, album line, from top to bottom.
    const int labelTop = boundingBox(image, QRect(380, 124, 540, 300), isAccent).top();
    const QRect artist = boundingBox(image, QRect(380, 124, 540, 300),
                                     [](QColor c) { return near(c, QColor(208, 212, 220), 6); });
    const QRect songTitle =
        boundingBox(image, QRect(380, 124, 540, 300), [](QColor c) { return near(c, Qt::white, 2); });
    const QRect album = boundingBox(image, QRect(380, 124, 540, 300),
                                    [](QColor c) { return near(c, QColor(154, 160, 171), 6); });
    ASSERT_FALSE(artist.isNull());
    ASSERT_FALSE(songTitle.isNull());
    ASSERT_FALSE(album.isNull());
    // y = top + (238 - 34 - L) / 2 with one title line of L pixels
    const int lineSpacing = QFontMetrics(videoFont(36, 700)).lineSpacing();
    // For example, a line spacing of 44 gives y = 124 + (238 - 34 - 44) / 2 = 204.
    const int y = 124 + (238 - 34 - lineSpacing) / 2;
    EXPECT_GE(labelTop, y);
    EXPECT_LE(labelTop, y + 10);
    // The artist band starts 26 below y and is at most 32 tall. The title starts 62 below y. The
    // album starts 8 below the title line.
    EXPECT_GE(artist.top(), y + 26);
    EXPECT_LE(artist.bottom(), y + 26 + 32);
    EXPECT_GE(songTitle.top(), y + 62);
    EXPECT_LE(songTitle.bottom(), y + 62 + lineSpacing);
    EXPECT_GE(album.top(), y + 62 + lineSpacing + 8);
    EXPECT_LE(album.bottom(), y + 62 + lineSpacing + 8 + 26);
    // Every text line is left-aligned at x 380, allowing 4 pixels for glyph side bearings.
    for (const QRect& r : {artist, songTitle, album}) {
        EXPECT_GE(r.left(), 380);
        EXPECT_LE(r.left(), 384);
    }
}

TEST(VideoRenderer, AlbumLine)
{
    struct Case {
        const char* album;
        const char* year;
        QString line;
    };
    // The separator, with two spaces on each side, appears only when both album and year are
    // present.
    const Case cases[] = {
        {"", "", ""},
        {"Blue", "", "Blue"},
        {"", "1999", "1999"},
        {"Blue", "1999", QStringLiteral("Blue  \u00B7  1999")},
    };
    for (const auto& c : cases) {
        StreamMetadata metadata;
        metadata.album = c.album;
        metadata.year = c.year;
        EXPECT_EQ(videoAlbumLine(metadata), c.line) << c.album << "/" << c.year;
    }
}

TEST(VideoRenderer, LongTitlesWrapShrinkAndElide)
{
    const QFont large = videoFont(36, 700);
    const QFont small = videoFont(30, 700);
    const QString word = QStringLiteral("Wander ");
    // The number of words that just fill two lines at 30 px but not at 36 px is found by measuring.
    auto fitsTwoLines = [&](const QFont& font, int words) {
        // Wraps to a 540-pixel width and at most 2 lines; only the fits flag is used here.
        return wrapText(word.repeated(words).trimmed(), font, 540, 2).fits;
    };
    int mediumWords = 1;
    // Stops at the first word count that no longer fits two lines at 36 px, so mediumWords - 1
    // still fits.
    while (fitsTwoLines(large, mediumWords))
        ++mediumWords;
    ASSERT_TRUE(fitsTwoLines(small, mediumWords)) << "30 px takes what 36 px could not";

    struct Case {
        QString title;
        QFont font;
        int lines;
        bool fits;
    };
    // The 60-word title overflows even at 30 px, so it alone among the small-font cases does not
    // fit.
    const Case cases[] = {
        {QStringLiteral("Short"), large, 1, true},
        {word.repeated(mediumWords - 1).trimmed(), large, 2, true},
        {word.repeated(mediumWords).trimmed(), large, 2, false},
        {word.repeated(mediumWords).trimmed(), small, 2, true},
        {word.repeated(60).trimmed(), small, 2, false},
    };
    for (const auto& c : cases) {
        const WrappedText wrapped = wrapText(c.title, c.font, 540, 2);
        EXPECT_EQ(wrapped.lines.size(), c.lines) << c.title.size();
        EXPECT_EQ(wrapped.fits, c.fits) << c.title.size();
        for (const QString& line : wrapped.lines) {
            EXPECT_LE(QFontMetrics(c.font).horizontalAdvance(line), 540) << line.toStdString();
            // Lines must not keep the spaces at which they were broken.
            EXPECT_FALSE(line.startsWith(' ') || line.endsWith(' ')) << line.toStdString();
        }
        // Only a title that does not fit ends its last line with an ellipsis (U+2026).
        EXPECT_EQ(wrapped.lines.last().endsWith(QChar(0x2026)), !c.fits) << c.title.size();
    }

    // Rendered: a title set at 30 px is shorter than a two-line one at 36 px, and an endless title
    // stays inside the text column.
    auto titleBox = [](const QString& title) {
        VideoPicture picture;
        picture.metadata.title = title.toStdString();
        const QImage image = renderVideoPicture(picture);
        return boundingBox(image, QRect(360, 0, 600, 540), [](QColor c) { return near(c, Qt::white, 2); });
    };
    const QRect twoLarge = titleBox(word.repeated(mediumWords - 1));
    const QRect twoSmall = titleBox(word.repeated(mediumWords));
    const QRect endless = titleBox(word.repeated(60));
    // The title that fits only at 30 px is expected to come out smaller, and so shorter, than the
    // two-line title at 36 px.
    EXPECT_LT(twoSmall.height(), twoLarge.height());
    // 920 is the text column's right edge, the same edge the logo is aligned to.
    EXPECT_LE(endless.right(), 920);
    // The elided endless title is no taller than the 30 px two-line title, allowing 2 pixels.
    EXPECT_LE(endless.height(), twoSmall.height() + 2);
}

TEST(VideoRenderer, OwnImageIsCentreCroppedWithoutCardOrHeading)
{
    // Three vertical stripes; expanding 1920 x 540 into 960 x 540 keeps the middle half.
    QImage own(1920, 540, QImage::Format_RGB32);
    QPainter painter(&own);
    // Scaling keeps height 540 and crops source x 480..1439, so red covers output x 0..159, green
    // 160..799 and blue 800..959.
    painter.fillRect(0, 0, 640, 540, QColor(255, 0, 0));
    painter.fillRect(640, 0, 640, 540, QColor(0, 255, 0));
    painter.fillRect(1280, 0, 640, 540, QColor(0, 0, 255));
    painter.end();

    VideoPicture picture;
    // With nowPlaying off and a background set, only the image is expected: the card position
    // (190, 234) and the heading area (600, 50) read the stripe colour.
    picture.nowPlaying = false;
    picture.background = own;
    picture.stationTitle = QStringLiteral("Station");
    picture.metadata.title = "A Song";
    const QImage image = throughPng(renderVideoPicture(picture));
    struct Point {
        int x, y;
        QColor colour;
    };
    const Point points[] = {{80, 270, QColor(255, 0, 0)},  {150, 20, QColor(255, 0, 0)},
                            {170, 270, QColor(0, 255, 0)}, {190, 234, QColor(0, 255, 0)},
                            {600, 50, QColor(0, 255, 0)},  {790, 500, QColor(0, 255, 0)},
                            {810, 270, QColor(0, 0, 255)}, {950, 10, QColor(0, 0, 255)}};
    for (const Point& p : points)
        EXPECT_TRUE(near(image.pixelColor(p.x, p.y), p.colour, 2)) << p.x << "," << p.y;
}

// The height of bar i (rows of accent-to-blue colour above the baseline) in a frame drawn on black.
int barHeight(const QImage& image, int bar)
{
    // Bars repeat every 22.125 px from x 40, and the sample is taken 8 px in; e.g. bar 39 samples
    // x = int(40 + 862.875 + 8) = 910.
    const int x = static_cast<int>(40 + bar * (17.125 + 5) + 8);
    int height = 0;
    // Counts rows upward from 513 while they are green-dominant (green > 100, red < 150), stopping
    // by row 440, so the result is at most 74.
    for (int y = 513; y >= 440 && image.pixelColor(x, y).green() > 100 && image.pixelColor(x, y).red() < 150;
         --y)
        ++height;
    return height;
}

// The row of bar i's peak mark (the lowest white row above the bar).
int peakRow(const QImage& image, int bar)
{
    const int x = static_cast<int>(40 + bar * (17.125 + 5) + 8);
    // Scans upward from row 513 to equalizerTop(); -1 means no grey mark near (190, 190, 190) was
    // found.
    for (int y = 513; y >= equalizerTop(); --y)
        if (near(image.pixelColor(x, y), QColor(190, 190, 190), 8)) return y;
    return -1;
}

QImage blackFrame()
{
    QImage frame(960, 540, QImage::Format_RGB32);
    frame.fill(Qt::black);
    return frame;
}

TEST(VideoRenderer, BarsFollowTheBandsAndFall)
{
    // 40 bands rising from 0.25 (target 0) to 0.93 (target 1).
    std::vector<float> rising(40);
    for (int i = 0; i < 40; ++i)
        rising[i] = 0.25f + 0.68f * static_cast<float>(i) / 39.0f;
    EqualizerBars bars;
    bars.levels = {0.5f, 0.5f, 0.5f};  // a wrong size starts from zeros
    QImage frame;
    // Twelve frames are expected to be enough for the levels to settle on their targets.
    for (int i = 0; i < 12; ++i) {
        frame = blackFrame();
        drawEqualizer(frame, rising, bars);
    }
    ASSERT_EQ(bars.levels.size(), 40u);
    ASSERT_EQ(bars.peaks.size(), 40u);
    // Converged to level = target within a pixel: height = max(level x 68, 3).
    struct Case {
        int bar, height;
    };
    // The target for bar i is i / 39, so the height is max(i / 39 x 68, 3); e.g. bar 20 gives
    // 34.9, which rounds to 35.
    for (const Case c : {Case{0, 3}, Case{1, 3}, Case{10, 17}, Case{20, 35}, Case{30, 52}, Case{39, 68}})
        EXPECT_NEAR(barHeight(frame, c.bar), c.height, 1.5) << "bar " << c.bar;
    // Everything above equalizerTop() must stay black, sampled every 7 columns.
    for (int row = 0; row < equalizerTop(); ++row)
        for (int x = 0; x < 960; x += 7)
            ASSERT_EQ(frame.pixelColor(x, row), QColor(Qt::black)) << x << "," << row;

    // With no bands every bar falls (x 0.86 a frame) while its peak mark sinks 0.012 a frame.
    for (int i = 0; i < 20; ++i) {
        frame = blackFrame();
        drawEqualizer(frame, {}, bars);
    }
    // Bar 39 starts at level 1 and decays by 0.86 per frame: 0.86^20 ≈ 0.049.
    EXPECT_NEAR(bars.levels[39], std::pow(0.86, 20), 0.01);
    EXPECT_NEAR(bars.peaks[39], 1.0 - 20 * 0.012, 0.01);
    EXPECT_NEAR(barHeight(frame, 39), 3.3, 1.5);
    // The peak is at 1 - 20 x 0.012 = 0.76 of the 68-pixel range, so its row is 514 - 51.68 - 5 +
    // 1 ≈ 458.
    EXPECT_NEAR(peakRow(frame, 39), 514 - 0.76 * 68 - 5 + 1, 1.5);
    for (int i = 0; i < 60; ++i) {
        frame = blackFrame();
        drawEqualizer(frame, {}, bars);
    }
    // After 80 empty frames in total, every bar sits at the 3-pixel minimum.
    for (int bar = 0; bar < 40; ++bar)
        EXPECT_NEAR(barHeight(frame, bar), 3, 1) << "bar " << bar;
}

TEST(VideoRenderer, FewerBandsAreSpreadOverTheBars)
{
    // Ten bands, only the third one loud: bars 8..11 rise (bar i reads band i x 10 / 40).
    std::vector<float> bands(10, 0.0f);
    // Bar i reads band i x 10 / 40, so bars 8 through 11 all read band 2.
    bands[2] = 0.93f;
    EqualizerBars bars;
    QImage frame;
    for (int i = 0; i < 12; ++i) {
        frame = blackFrame();
        drawEqualizer(frame, bands, bars);
    }
    for (int bar = 0; bar < 40; ++bar) {
        const bool loud = bar >= 8 && bar <= 11;
        EXPECT_NEAR(barHeight(frame, bar), loud ? 68 : 3, 1.5) << "bar " << bar;
    }
    // A level that is not a number does not stick.
    bands[2] = std::nanf("");
    for (int i = 0; i < 80; ++i)
        drawEqualizer(frame, bands, bars);
    EXPECT_LT(bars.levels[9], 0.01f);
}

}  // namespace
}  // namespace kestrelux
