/*
 * Paints the still video frame and its animated level bars with QPainter. renderVideoPicture is
 * the entry point: it lays down the background (the station's own picture, a blurred cover or a
 * gradient with a glow), then, for the now-playing view, an optional heading with logo, title and
 * slogan, and finally the cover card with artist, wrapped title and album line. Whether a heading
 * was drawn and whether the bars are shown decide how far down the card sits. drawEqualizer draws
 * separately onto any paint device and keeps each bar's level and falling peak in caller-held
 * state from call to call.
 */
#include "engine/videorenderer.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace kestrelux {

namespace {

const QColor kBackgroundTop(20, 24, 34);
const QColor kBackgroundBottom(10, 13, 20);
const QColor kAccent(46, 200, 150);
const QColor kSecondAccent(79, 209, 255);
const QColor kTitleText(255, 255, 255);
const QColor kArtistText(208, 212, 220);
const QColor kAlbumText(154, 160, 171);

// Pixel positions in the frame: the text column starts 40 px right of the 300 px card at 40 (40 +
// 300 + 40 = 380) and ends at 380 + 540 = 920, the same right edge as the heading.
constexpr int kTextLeft = 380;
constexpr int kTextWidth = 540;
constexpr int kCardLeft = 40;
constexpr int kCardSize = 300;
constexpr int kHeadingRight = 920;

// Takes the colour by value, so the shared constant keeps its own alpha.
QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// Leaves font and pen set on the painter; text wider than the rectangle loses its end to an
// ellipsis.
void drawElided(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
                const QRect& rect, Qt::Alignment alignment)
{
    painter.setFont(font);
    painter.setPen(colour);
    const QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, alignment, elided);
}

}  // namespace

QFont videoFont(int pixelSize, int weight)
{
    QFont font;
    // "Segoe UI" and "Arial" where they exist; Liberation Sans has Arial's metrics, and DejaVu Sans
    // has every glyph the picture uses (the note, the middle dot).
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Scales to cover the whole rectangle while keeping the aspect ratio, then draws the centred crop:
// a 400x300 image in a 300x300 rectangle is scaled to 400x300 and columns 50 to 349 are drawn.
void drawImageFilled(QPainter& painter, const QImage& image, const QRect& rect)
{
    if (image.isNull() || rect.isEmpty()) return;
    const QImage scaled = image.scaled(rect.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QPoint offset((scaled.width() - rect.width()) / 2, (scaled.height() - rect.height()) / 2);
    painter.drawImage(rect, scaled, QRect(offset, rect.size()));
}

void drawBackground(QPainter& painter, const VideoPicture& picture)
{
    const QRect whole(0, 0, kVideoWidth, kVideoHeight);
    // With the card shown, the station's own picture is never used here; it fills the frame only
    // when the card is off.
    if (!picture.nowPlaying && !picture.background.isNull()) {
        drawImageFilled(painter, picture.background, whole);
        return;
    }
    QLinearGradient base(0, 0, 0, kVideoHeight);
    base.setColorAt(0, kBackgroundTop);
    base.setColorAt(1, kBackgroundBottom);
    painter.fillRect(whole, base);
    // Without a cover, a faint accent glow (alpha 46 fading to transparent over 576 px) lights the
    // upper right.
    if (picture.cover.isNull()) {
        QRadialGradient glow(QPointF(748.8, 97.2), 576);
        glow.setColorAt(0, withAlpha(kAccent, 46));
        glow.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(whole, glow);
        return;
    }
    // A cheap heavy blur: down to a few pixels and back up, smooth each way.
    const QImage blurred =
        picture.cover.scaled(24, 14, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
            .scaled(96, 54, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .scaled(12, 7, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .scaled(kVideoWidth, kVideoHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The blurred cover goes in at 55 % opacity, then a dark shade from alpha 150 at the top to
    // 215 at the bottom is laid over it; opacity is reset first so the shade and everything after
    // draw fully.
    painter.setOpacity(0.55);
    painter.drawImage(0, 0, blurred);
    painter.setOpacity(1.0);
    QLinearGradient shade(0, 0, 0, kVideoHeight);
    shade.setColorAt(0, QColor(8, 10, 16, 150));
    shade.setColorAt(1, QColor(8, 10, 16, 215));
    painter.fillRect(whole, shade);
}

bool drawHeading(QPainter& painter, const VideoPicture& picture, int left)
{
    // False tells the caller to place the card higher, as no heading takes space.
    if (picture.logo.isNull() && picture.stationTitle.isEmpty() && picture.slogan.isEmpty()) return false;
    int right = kHeadingRight;
    // The logo fits into 216x72, right-aligned at 920 and centred in the band from 28 to 100; the
    // text then ends 18 px left of it, e.g. a 144 px logo leaves text from 220 to 758.
    if (!picture.logo.isNull()) {
        const QImage logo = picture.logo.scaled(216, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(kHeadingRight - logo.width(), 28 + (72 - logo.height()) / 2, logo);
        right = 902 - logo.width();
    }
    const int width = right - left;
    // Below 80 px no text is drawn, yet the heading still counts as present because the logo was.
    if (width >= 80) {
        const Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
        const QFont titleFont = videoFont(30, 700);
        const QFont sloganFont = videoFont(18, 400);
        // Title and slogan share the 72 px band (34–72 and 72–98); either alone is centred in the
        // whole band.
        if (!picture.stationTitle.isEmpty() && !picture.slogan.isEmpty()) {
            drawElided(painter, picture.stationTitle, titleFont, kTitleText, QRect(left, 34, width, 38),
                       alignment);
            drawElided(painter, picture.slogan, sloganFont, kArtistText, QRect(left, 72, width, 26),
                       alignment);
        } else if (!picture.stationTitle.isEmpty()) {
            drawElided(painter, picture.stationTitle, titleFont, kTitleText, QRect(left, 28, width, 72),
                       alignment);
        } else if (!picture.slogan.isEmpty()) {
            drawElided(painter, picture.slogan, sloganFont, kArtistText, QRect(left, 28, width, 72),
                       alignment);
        }
    }
    return true;
}

void drawCoverCard(QPainter& painter, const QImage& cover, int top)
{
    const QRectF card(kCardLeft, top, kCardSize, kCardSize);
    painter.save();
    painter.setPen(Qt::NoPen);
    // Six rounded rectangles, each d px wider on every side and shifted 6 px down, all at alpha
    // 18, overlap into a shadow that darkens toward the card.
    for (int d = 6; d >= 1; --d) {
        const QRectF shadow(card.left() - d, top - d + 6, card.width() + 2 * d, card.height() + 2 * d);
        painter.setBrush(QColor(0, 0, 0, 18));
        painter.drawRoundedRect(shadow, d + 14, d + 14);
    }
    QPainterPath outline;
    outline.addRoundedRect(card, 14, 14);
    // Clipping to the rounded outline rounds the cover's corners; it is switched off before the
    // border so the stroke is not cut.
    painter.setClipPath(outline);
    if (cover.isNull()) {
        QLinearGradient fill(card.topLeft(), card.bottomRight());
        fill.setColorAt(0, QColor(40, 46, 60));
        fill.setColorAt(1, QColor(24, 28, 38));
        painter.fillRect(card, fill);
        painter.setFont(videoFont(120, 400));
        painter.setPen(withAlpha(kAccent, 150));
        painter.drawText(card, Qt::AlignCenter, QString(QChar(0x266A)));
    } else {
        drawImageFilled(painter, cover, card.toRect());
    }
    painter.setClipping(false);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card, 14, 14);
    // Restores the pen, brush and clip the caller had.
    painter.restore();
}

QString videoAlbumLine(const StreamMetadata& metadata)
{
    const QString album = QString::fromStdString(metadata.album);
    const QString year = QString::fromStdString(metadata.year);
    // Either part alone is returned as it is; both empty give an empty line.
    if (year.isEmpty()) return album;
    if (album.isEmpty()) return year;
    return album + QStringLiteral("  \u00B7  ") + year;
}

// Lays the text out line by line at the given width; once maxLines lines are kept and more text
// remains, the last kept line is replaced by all text from its start, elided to the width, and
// fits becomes false.
WrappedText wrapText(const QString& text, const QFont& font, int width, int maxLines)
{
    WrappedText result;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int lastStart = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (result.lines.size() >= maxLines) {
            if (!result.lines.isEmpty()) {
                const QString rest = text.mid(lastStart).simplified();
                result.lines.last() = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            }
            result.fits = false;
            break;
        }
        // Records where the last kept line starts, so an overflow can elide from there.
        lastStart = line.textStart();
        result.lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return result;
}

void drawNowPlayingCard(QPainter& painter, const VideoPicture& picture, int top)
{
    drawCoverCard(painter, picture.cover, top);

    // simplified collapses whitespace runs and line breaks, so the text wraps as one paragraph and
    // a blank title counts as empty.
    const QString title = QString::fromStdString(picture.metadata.title).simplified();
    const QString artist = QString::fromStdString(picture.metadata.artist);
    QFont titleFont = videoFont(36, 700);
    WrappedText titleLines = wrapText(title, titleFont, kTextWidth, 2);
    // A title that needs more than two lines at 36 px is tried again at 30 px; if it still
    // overflows, its second line stays elided.
    if (!titleLines.fits) {
        titleFont = videoFont(30, 700);
        titleLines = wrapText(title, titleFont, kTextWidth, 2);
    }
    const int lineSpacing = QFontMetrics(titleFont).lineSpacing();
    const int titleHeight = title.isEmpty() ? 0 : lineSpacing * static_cast<int>(titleLines.lines.size());
    const QString albumLine = videoAlbumLine(picture.metadata);

    // Centres the text block against the 300 px card: 274 without an artist, 238 with one, less 34
    // for an album line and the title's height, halved; e.g. artist, album and two lines of 50 px
    // give (238 - 34 - 100) / 2 = 52.
    const int y = top + ((artist.isEmpty() ? 274 : 238) - (albumLine.isEmpty() ? 0 : 34) - titleHeight) / 2;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

    QFont label = videoFont(14, 700);
    label.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    painter.setFont(label);
    painter.setPen(kAccent);
    painter.drawText(QRect(kTextLeft, y, kTextWidth, 20), left, QStringLiteral("NOW PLAYING"));
    // Running top of the next line: the artist follows the label at y + 26, and the title goes to
    // y + 62 after an artist or stays at y + 26.
    int u = y + 26;

    if (!artist.isEmpty()) {
        drawElided(painter, artist, videoFont(24, 600), kArtistText, QRect(kTextLeft, u, kTextWidth, 32),
                   left);
        u = y + 62;
    }
    if (!title.isEmpty()) {
        painter.setFont(titleFont);
        painter.setPen(kTitleText);
        for (const QString& line : titleLines.lines) {
            painter.drawText(QRect(kTextLeft, u, kTextWidth, lineSpacing), left, line);
            u += lineSpacing;
        }
        u += 8;
    }
    if (!albumLine.isEmpty())
        drawElided(painter, albumLine, videoFont(18, 400), kAlbumText, QRect(kTextLeft, u, kTextWidth, 26),
                   left);
}

QImage renderVideoPicture(const VideoPicture& picture)
{
    // The image is filled before painting because a new QImage's pixels are uninitialised.
    QImage image(kVideoWidth, kVideoHeight, QImage::Format_RGB32);
    image.fill(kBackgroundBottom);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    drawBackground(painter, picture);
    if (picture.nowPlaying) {
        const bool heading = drawHeading(painter, picture, 220);
        // Room is left for the bars: the card starts at 124 or 84 with them and 144 or 120
        // without, the larger value when a heading is drawn; 124 + 300 ends above the bars' top at
        // 446.
        const int top = picture.equalizer ? (heading ? 124 : 84) : (heading ? 144 : 120);
        drawNowPlayingCard(painter, picture, top);
    }
    painter.end();
    return image;
}

void drawEqualizer(QPaintDevice& device, const std::vector<float>& bands, EqualizerBars& state)
{
    // Levels and peaks start at zero the first time, or whenever their size differs from the bar
    // count.
    if (state.levels.size() != kEqualizerBarCount) state.levels.assign(kEqualizerBarCount, 0.0f);
    if (state.peaks.size() != kEqualizerBarCount) state.peaks.assign(kEqualizerBarCount, 0.0f);

    const size_t n = bands.size();
    for (size_t i = 0; i < kEqualizerBarCount; ++i) {
        float target = 0.0f;
        if (n > 0) {
            // Bars take the nearest band by index, clamped to the last; with half as many bands as
            // bars, bars 2k and 2k + 1 share band k.
            const float v = bands[std::min(i * n / kEqualizerBarCount, n - 1)];
            // a level that is not a number would stick in the animation for good
            target = std::isfinite(v) ? std::clamp((v - 0.25f) / 0.68f, 0.0f, 1.0f) : 0.0f;
        }
        float& level = state.levels[i];
        // A level rises by 60 % of the gap per call (0, 0.6, 0.84 toward 1) and falls to 86 % of
        // itself; each peak sinks 0.012 per call but never below its level.
        level = target > level ? level + (target - level) * 0.6f : level * 0.86f;
        state.peaks[i] = std::max(state.peaks[i] - 0.012f, level);
    }

    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    constexpr double kLeft = 40, kWidth = 880, kTop = 446, kBaseline = 514, kMaxHeight = 68;
    constexpr double kBarWidth = (kWidth - 195) / kEqualizerBarCount;  // 17.125
    QLinearGradient bar(0, kBaseline, 0, kTop);
    bar.setColorAt(0, kAccent);
    bar.setColorAt(1, kSecondAccent);
    QLinearGradient reflection(0, kBaseline, 0, kBaseline + 20);
    reflection.setColorAt(0, withAlpha(kAccent, 70));
    reflection.setColorAt(1, withAlpha(kAccent, 0));
    for (size_t i = 0; i < kEqualizerBarCount; ++i) {
        const double x = kLeft + static_cast<double>(i) * (kBarWidth + 5);
        // Bars stay at least 3 px tall and reach 2 px below the baseline; the reflection starts 3
        // px below it at 35 % of the bar's height, capped at 20 px.
        const double h = std::max(static_cast<double>(state.levels[i]) * kMaxHeight, 3.0);
        painter.setBrush(bar);
        painter.drawRoundedRect(QRectF(x, kBaseline - h, kBarWidth, h + 2), 3, 3);
        painter.fillRect(QRectF(x, kBaseline + 3, kBarWidth, std::min(h * 0.35, 20.0)), reflection);
        const double peak = std::max(static_cast<double>(state.peaks[i]) * kMaxHeight, 3.0);
        // The peak mark is a 2 px line drawn 5 px above the peak's height.
        painter.fillRect(QRectF(x, kBaseline - peak - 5, kBarWidth, 2), QColor(255, 255, 255, 190));
    }
}

}  // namespace kestrelux
