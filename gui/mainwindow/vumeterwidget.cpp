/*
 * Draws a two-channel level meter. setLevels turns each reading into decibels, lets the bar and
 * the peak mark fall back at fixed rates, and repaints at once only the pixels whose look changed.
 * m_shown keeps the look last painted, which changedArea compares with the new one. paintEvent
 * draws from the state as of the last reading, and draws the dB scale only when the repaint
 * reaches it. Time comes from the given clock, or else from a timer started in the constructor.
 */
#include "gui/mainwindow/vumeterwidget.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrelux::gui {

namespace {

// Readings are clamped to -60..+6 dB, but xOf draws the bar only up to 0 dB.
constexpr float kFloorDb = -60.0f;
constexpr float kCeilingDb = 6.0f;
constexpr float kBarFallDbPerSecond = 30.0f;
constexpr float kPeakFallDbPerSecond = 20.0f;
// A new peak holds for 1.5 s before it falls; a clip lights the clip box for 2 s.
constexpr int64_t kPeakHoldMs = 1500;
constexpr int64_t kClipHoldMs = 2000;
constexpr float kMaxStepSeconds = 0.5f;  // a long pause must not empty the bar in one step

const QColor kGreen(46, 160, 67);
const QColor kAmber(224, 176, 32);
const QColor kRed(208, 48, 48);

}  // namespace

VuMeterWidget::VuMeterWidget(QWidget* parent, Clock clock) : QWidget(parent), m_clock(std::move(clock))
{
    setAccessibleName(tr("Level meter"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Paints every pixel itself, so a tick repaints only the meter and not the window behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.start();
}

QSize VuMeterWidget::sizeHint() const
{
    return {360, 64};
}

QSize VuMeterWidget::minimumSizeHint() const
{
    return {160, 48};
}

float VuMeterWidget::toDb(float amplitude)
{
    // Zero, negative and NaN all give the floor, since NaN > 0 is false. For example, 0.5 gives
    // about -6.02 dB, and 2.0 gives +6.02 capped to +6.
    if (!(amplitude > 0.0f)) return kFloorDb;
    return std::clamp(20.0f * std::log10(amplitude), kFloorDb, kCeilingDb);
}

int64_t VuMeterWidget::now() const
{
    return m_clock ? m_clock() : m_timer.elapsed();
}

void VuMeterWidget::setLevels(float peakLeft, float peakRight, float rmsLeft, float rmsRight)
{
    const int64_t nowMs = now();
    // A clock that goes back gives a step of 0. A 3 s pause counts as 0.5 s, so the bar falls at
    // most 15 dB in one step.
    const float dt = std::clamp(static_cast<float>(nowMs - m_lastUpdateMs) / 1000.0f, 0.0f, kMaxStepSeconds);
    m_lastUpdateMs = nowMs;
    updateChannel(m_channels[0], peakLeft, rmsLeft, nowMs, dt);
    updateChannel(m_channels[1], peakRight, rmsRight, nowMs, dt);
    // Only the pixels that look different are repainted, at once: a posted update would cost the event
    // loop another turn at every tick, and a whole bar a larger image to send to the screen.
    const Geometry g = geometry();
    QRegion changed;
    for (int i = 0; i < 2; ++i)
        changed += changedArea(m_shown[i], lookOf(m_channels[i], g, nowMs), g, i);
    if (!changed.isEmpty()) repaint(changed);
}

QRegion VuMeterWidget::changedArea(const Look& was, const Look& now, const Geometry& g, int channel)
{
    const int y = g.top(channel);
    const int h = g.barHeight;
    QRegion area;
    // The strip between the old and the new bar end, e.g. 100 then 140 gives x 100 and width 40.
    if (was.bar != now.bar) area += QRect(std::min(was.bar, now.bar), y, std::abs(was.bar - now.bar), h);
    if (was.peak != now.peak || was.peakRed != now.peakRed) {
        // Both the old and the new 2-pixel mark, so the old one is erased; a negative x means no
        // mark.
        for (const int x : {was.peak, now.peak})
            if (x >= 0) area += QRect(x, y, 2, h);
    }
    // The 8-pixel clip box to the right of the bar, after a 4-pixel gap.
    if (was.clip != now.clip) area += QRect(g.barWidth + 4, y, 8, h);
    return area;
}

int VuMeterWidget::Geometry::xOf(float db) const
{
    // Maps -60..0 dB linearly onto 0..barWidth, e.g. barWidth 300 and -18 dB give 42/60*300 = 210.
    return static_cast<int>(std::lround((std::clamp(db, kFloorDb, 0.0f) + 60.0f) / 60.0f * barWidth));
}

VuMeterWidget::Geometry VuMeterWidget::geometry() const
{
    // 12 pixels are kept right of the bars for the gap and the clip box. 20 pixels of height are
    // left out, and the rest is split between the two bars, at least 4 each.
    return {std::max(width() - 12, 1), std::max((height() - 20) / 2, 4)};
}

VuMeterWidget::Look VuMeterWidget::lookOf(const Channel& channel, const Geometry& geometry, int64_t nowMs) const
{
    Look look;
    look.bar = geometry.xOf(channel.levelDb);
    // No mark while the peak sits at the floor, so look.peak keeps its default.
    if (channel.peakDb > kFloorDb) {
        // Kept two pixels inside the bar, so a 0 dB mark still fits.
        look.peak = std::min(geometry.xOf(channel.peakDb), geometry.barWidth - 2);
        // Red from -6 dB, where the bar turns red too.
        look.peakRed = channel.peakDb >= -6.0f;
    }
    look.clip = nowMs < channel.clipUntilMs;
    return look;
}

void VuMeterWidget::updateChannel(Channel& channel, float peak, float rms, int64_t nowMs, float dtSeconds)
{
    const float r = toDb(rms);
    // Rises at once, falls at most 30 dB/s and never below the reading, e.g. -10 dB with 0.1 s and
    // rms at -40 dB gives -13 dB.
    channel.levelDb =
        r >= channel.levelDb ? r : std::max(channel.levelDb - kBarFallDbPerSecond * dtSeconds, r);

    const float p = toDb(peak);
    // A peak at or above the mark moves the mark and restarts its hold time.
    if (p >= channel.peakDb) {
        channel.peakDb = p;
        channel.peakTimeMs = nowMs;
    } else if (nowMs - channel.peakTimeMs > kPeakHoldMs) {
        // After the hold, the mark falls at 20 dB/s toward the current peak.
        channel.peakDb = std::max(channel.peakDb - kPeakFallDbPerSecond * dtSeconds, p);
    }

    if (peak >= 1.0f) channel.clipUntilMs = nowMs + kClipHoldMs;  // NaN compares false
}

void VuMeterWidget::reset()
{
    for (Channel& channel : m_channels)
        channel = Channel{};
    // The time base restarts too, so the next reading's step is measured from now.
    m_lastUpdateMs = now();
    update();
}

void VuMeterWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor background = palette().color(QPalette::Base);
    const QColor marks = palette().color(QPalette::WindowText);
    painter.fillRect(event->rect(), palette().brush(QPalette::Window));  // what the window shows around

    const Geometry geometry = this->geometry();
    const int w = geometry.barWidth;
    const int h = geometry.barHeight;
    const int amber = static_cast<int>(std::lround(0.7 * w));  // -18 dB
    const int red = static_cast<int>(std::lround(0.9 * w));    // -6 dB
    for (int i = 0; i < 2; ++i) {
        const int y = geometry.top(i);
        // As of the last reading: the look setLevels compared, wherever and whenever the paint falls.
        const Look look = lookOf(m_channels[i], geometry, m_lastUpdateMs);
        // Bars outside the repainted area keep their m_shown, so changedArea still compares with
        // what the screen shows.
        if (!event->rect().intersects(QRect(0, y, width(), h))) continue;
        m_shown[i] = look;
        painter.fillRect(0, y, w, h, background);
        const int g = look.bar;
        painter.fillRect(0, y, std::min(g, amber), h, kGreen);
        if (g > amber) painter.fillRect(amber, y, std::min(g, red) - amber, h, kAmber);
        if (g > red) painter.fillRect(red, y, g - red, h, kRed);
        if (look.peak >= 0) painter.fillRect(look.peak, y, 2, h, look.peakRed ? kRed : marks);
        painter.fillRect(w + 4, y, 8, h, look.clip ? kRed : background);
    }

    const int t = 2 * h + 5;
    if (event->rect().bottom() < t) return;  // a bar's repaint: the scale is unchanged
    QFont scaleFont = font();
    // 80% of the widget's font size, at least 6 points.
    scaleFont.setPointSizeF(std::max(scaleFont.pointSizeF() * 0.8, 6.0));
    painter.setFont(scaleFont);
    painter.setPen(marks);
    const QFontMetrics metrics(scaleFont);
    // Labels are placed from 0 dB leftward. Starting past the bar, the 0 label always fits.
    int lastLeft = w + 12;
    for (const int value : {0, -3, -6, -12, -20, -30, -40, -60}) {
        const int x = geometry.xOf(static_cast<float>(value));
        // Every value gets its tick; only its label may be left out.
        painter.drawLine(x, t, x, t + 3);
        const QString label = QString::number(value);
        const int n = metrics.horizontalAdvance(label);
        // Centred on its tick, but held inside the bar's width.
        const int left = std::clamp(x - n / 2, 0, std::max(w - n, 0));
        if (left + n + 3 > lastLeft) continue;  // would crowd the label to its right
        painter.drawText(left, t + 4 + metrics.ascent(), label);
        lastLeft = left;
    }
}

}  // namespace kestrelux::gui
