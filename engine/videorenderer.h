#pragma once

#include "engine/equalizerbars.h"
#include "engine/videopicture.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <vector>

class QPaintDevice;
class QPainter;

namespace kestrelux {

constexpr int kVideoWidth = 960;
constexpr int kVideoHeight = 540;
constexpr int kEqualizerBarCount = 40;

// The whole still picture (960 x 540, 32-bit RGB) without the level display. Any thread may draw on
// its own images; the GUI thread and the video threads do.
QImage renderVideoPicture(const VideoPicture& picture);

// Advances the bar animation by one frame towards the band levels (0..1, lowest first; empty: all
// bars fall) and paints the bars. Called once per video frame on the frame's own image.
void drawEqualizer(QPaintDevice& device, const std::vector<float>& bands, EqualizerBars& state);

// The first picture row the level display can touch; a frame restores the rows from here down.
constexpr int equalizerTop()
{
    return 434;
}

// The pieces of the picture.
QFont videoFont(int pixelSize, int weight);
void drawBackground(QPainter& painter, const VideoPicture& picture);
void drawImageFilled(QPainter& painter, const QImage& image, const QRect& rect);
void drawCoverCard(QPainter& painter, const QImage& cover, int top);
// Logo, station title and slogan at the top right; false when there is none of them.
bool drawHeading(QPainter& painter, const VideoPicture& picture, int left);
void drawNowPlayingCard(QPainter& painter, const VideoPicture& picture, int top);
// The album and year line: "album  ·  year", the year alone, or the album alone.
QString videoAlbumLine(const StreamMetadata& metadata);

struct WrappedText {
    QStringList lines;
    bool fits = true;  // false: the last line holds the rest of the text, elided
};
WrappedText wrapText(const QString& text, const QFont& font, int width, int maxLines);

}  // namespace kestrelux
