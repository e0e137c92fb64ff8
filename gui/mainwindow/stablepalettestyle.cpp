/*
 * Proxies the application's style and, for button panels only, swaps the option's palette for an
 * equal one it has kept. Repeated paints of the same look then use a palette seen before. Every
 * other element passes straight through.
 */
#include "gui/mainwindow/stablepalettestyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>

namespace kestrelux::gui {

namespace {

constexpr qsizetype kMaxPalettes = 8;  // on, busy, rec, plain, each enabled or not, is plenty

}  // namespace

StablePaletteStyle::StablePaletteStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

const QPalette& StablePaletteStyle::known(const QPalette& palette) const
{
    for (const QPalette& seen : std::as_const(m_palettes)) {
        // Equal colours are not enough: the resolve masks must match too, so palettes that differ
        // only in which roles were set stay apart.
        if (seen == palette && seen.resolveMask() == palette.resolveMask()) return seen;
    }
    // At most eight are kept, and the oldest is dropped first.
    if (m_palettes.size() == kMaxPalettes) m_palettes.removeFirst();
    m_palettes.append(palette);
    return m_palettes.constLast();
}

void StablePaletteStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                       QPainter* painter, const QWidget* widget) const
{
    if (element != PE_PanelButtonCommand || !option) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QPalette& palette = known(option->palette);
    // Copied as a button option, so its extra fields still reach the base style.
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
        QStyleOptionButton copy(*button);
        copy.palette = palette;
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
        return;
    }
    QStyleOption copy(*option);
    copy.palette = palette;
    QProxyStyle::drawPrimitive(element, &copy, painter, widget);
}

}  // namespace kestrelux::gui
