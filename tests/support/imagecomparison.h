#pragma once

#include "tests/support/tempdir.h"

#include <QImage>
#include <QRect>

#include <string>
#include <vector>

namespace qwtest {

// Where two pictures of one size differ clearly (glyph edges elsewhere may shift by a shade): the part of
// a video card that shows the title. On even rows and columns, so that cropping never splits a chroma
// sample.
QRect differingRegion(const QImage& a, const QImage& b);

// Mean absolute difference per colour value of two images of one size, 0..255.
double meanDifference(const QImage& a, const QImage& b);

// Every picture of a recording in order (or every n-th), decoded by ffmpeg and cut to the region; the
// raw pictures pass through a file in dir.
std::vector<QImage> decodeRegion(const std::string& recording, const QRect& region, const TempDir& dir,
                                 int every = 1);

}  // namespace qwtest
