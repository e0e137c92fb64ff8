#pragma once

#include <QList>
#include <QPalette>
#include <QProxyStyle>

namespace kestrelux::gui {

// The toggle buttons are coloured by a style sheet, which hands the style a freshly made palette on
// every paint. Styles cache button images under the palette's cache key, so a button whose text
// changes every second left a new image in the pixmap cache every second. This style gives the
// drawing a palette equal to one it saw before, so the cached image is found again.
class StablePaletteStyle final : public QProxyStyle {
public:
    // Draws with a fresh instance of the application's style.
    StablePaletteStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    const QPalette& known(const QPalette& palette) const;

    mutable QList<QPalette> m_palettes;  // one per look the buttons have had, oldest first
};

}  // namespace kestrelux::gui
