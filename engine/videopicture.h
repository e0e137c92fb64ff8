#pragma once

#include "engine/streammetadata.h"

#include <QImage>
#include <QString>

namespace kestrelux {

// Everything the still video picture is drawn from; filled on the GUI thread.
struct VideoPicture {
    StreamMetadata metadata;
    QImage cover;       // null when none
    QImage background;  // the station's own picture
    QImage logo;
    QString stationTitle;
    QString slogan;
    bool nowPlaying = true;  // the "NOW PLAYING" card; false: the own picture fills the frame
    bool equalizer = true;   // the level display is shown
};

}  // namespace kestrelux
