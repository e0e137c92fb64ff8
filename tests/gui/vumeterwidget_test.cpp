/*
 * Tests the VU meter widget on a clock that the test moves by hand. It covers clip lamp timing,
 * how the bar and the peak marker fall in silence, how amplitudes convert to decibels, the pixels
 * drawn at given sizes, and which regions an update repaints on screen. Each test gives the widget
 * a MeterClock and sets its ms before each setLevels call, so every decay step comes from an exact
 * elapsed time. The on-screen fixture shows the meter in a real window, so partial repaints can be
 * compared with a full drawing.
 */
#include "gui/mainwindow/vumeterwidget.h"
#include "tests/app/appapplicationenvironment.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using kestrelux::gui::VuMeterWidget;

constexpr float kMinus10Db = 0.316227766f;  // -10 dB as a linear amplitude

// Holds the time that the meter reads. The lambda captures this, so a MeterClock must outlive any
// widget built from it, and any change to ms is seen on the meter's next reading.
struct MeterClock {
    int64_t ms = 0;
    VuMeterWidget::Clock clock()
    {
        return [this] { return ms; };
    }
};

TEST(VuMeterWidget, ClipLampLightsAtFullScaleOnlyAndHoldsTwoSeconds)
{
    struct Case {
        float peak;
        bool lit;
    };
    // Full scale counts as a clip, 0.999 just below it does not, and a NaN peak must leave the
    // lamp dark.
    for (const Case c :
         {Case{1.0f, true}, Case{0.999f, false}, Case{2.0f, true}, Case{std::nanf(""), false}}) {
        MeterClock t;
        VuMeterWidget meter(nullptr, t.clock());
        // The arguments are peak left, peak right, rms left, rms right, so only the left peak can
        // clip here and channel 1 must stay dark.
        meter.setLevels(c.peak, 0.0f, 0.1f, 0.0f);
        EXPECT_EQ(meter.clipLit(0), c.lit) << c.peak;
        EXPECT_FALSE(meter.clipLit(1));
        // The lamp holds for 2000 ms after the clip and the end is exclusive: at 1999 it is still
        // lit, at exactly 2000 it is dark.
        t.ms = 1999;
        EXPECT_EQ(meter.clipLit(0), c.lit) << c.peak;
        t.ms = 2000;
        EXPECT_FALSE(meter.clipLit(0)) << c.peak;
    }
}

TEST(VuMeterWidget, ALaterClipExtendsTheLampAndResetClearsIt)
{
    MeterClock t;
    VuMeterWidget meter(nullptr, t.clock());
    // Both peaks clip at 0 ms, but only the left one clips again at 1500 ms.
    meter.setLevels(1.0f, 1.0f, 0.5f, 0.5f);
    t.ms = 1500;
    meter.setLevels(1.0f, 0.0f, 0.5f, 0.5f);
    // At 3000 ms the left lamp is still within 2000 ms of its second clip, while the right one
    // clipped 3000 ms ago and has gone out.
    t.ms = 3000;
    EXPECT_TRUE(meter.clipLit(0));
    EXPECT_FALSE(meter.clipLit(1));
    // reset drops the lamp, the bar and the marker to the -60 dB floor at once, without waiting
    // for them to decay.
    meter.reset();
    EXPECT_FALSE(meter.clipLit(0));
    EXPECT_FLOAT_EQ(meter.levelDb(0), -60.0f);
    EXPECT_FLOAT_EQ(meter.peakDb(0), -60.0f);
}

TEST(VuMeterWidget, PeakHoldsThenFallsAndTheBarFallsAtOnce)
{
    MeterClock t;
    VuMeterWidget meter(nullptr, t.clock());
    // Every input is -10 dB, so the bar (which follows the rms) and the marker (which follows the
    // peak) both start at -10.
    meter.setLevels(kMinus10Db, kMinus10Db, kMinus10Db, kMinus10Db);
    ASSERT_NEAR(meter.peakDb(0), -10.0f, 1e-4);
    ASSERT_NEAR(meter.levelDb(0), -10.0f, 1e-4);

    // Silence in 100 ms steps: the bar falls 3 dB a step, the marker holds 1.5 s, then falls 2 dB a step.
    struct Step {
        int64_t atMs;
        float level;
        float peak;
    };
    // The bar starts at -10 and reaches -55 at 1500 ms after 15 falls of 3 dB, then stops at the
    // -60 floor by 1700. The marker holds through 1500, then falls 2 dB each step: -12 at 1600,
    // and -54 at 3700 after 22 steps.
    const Step steps[] = {{100, -13.0f, -10.0f},  {200, -16.0f, -10.0f},  {1500, -55.0f, -10.0f},
                          {1600, -58.0f, -12.0f}, {1700, -60.0f, -14.0f}, {3700, -60.0f, -54.0f},
                          {3800, -60.0f, -56.0f}};
    int64_t last = 0;
    for (const Step& step : steps) {
        // Feeds silence every 100 ms from the previous checkpoint up to this one, so the decay is
        // sampled at the rate the expected values assume.
        for (int64_t ms = last + 100; ms <= step.atMs; ms += 100) {
            t.ms = ms;
            meter.setLevels(0.0f, 0.0f, 0.0f, 0.0f);
        }
        last = step.atMs;
        EXPECT_NEAR(meter.levelDb(0), step.level, 1e-3) << step.atMs;
        EXPECT_NEAR(meter.peakDb(0), step.peak, 1e-3) << step.atMs;
    }
}

TEST(VuMeterWidget, ALongPauseLowersTheBarByAtMostFifteenDb)
{
    MeterClock t;
    VuMeterWidget meter(nullptr, t.clock());
    meter.setLevels(1.0f, 1.0f, 1.0f, 1.0f);
    // At 3 dB per 100 ms, a 5000 ms gap would drop the bar far below the floor. The expected -15
    // shows that the fall from any one update is capped.
    t.ms = 5000;
    meter.setLevels(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(meter.levelDb(0), -15.0f, 1e-3);
}

TEST(VuMeterWidget, DbConversionClampsToItsRange)
{
    struct Case {
        float amplitude;
        float db;
    };
    // Zero, a negative value and 1e-6 all clamp to -60. 2.0 is about +6.02 dB, yet it must read
    // 6.0 within 1e-3, so the top is clamped at +6. 0.1 gives exactly -20.
    for (const Case c : {Case{0.0f, -60.0f}, Case{-1.0f, -60.0f}, Case{1e-6f, -60.0f}, Case{1.0f, 0.0f},
                         Case{2.0f, 6.0f}, Case{0.1f, -20.0f}})
        EXPECT_NEAR(VuMeterWidget::toDb(c.amplitude), c.db, 1e-3) << c.amplitude;
}

QRgb pixel(const QImage& image, int x, int y)
{
    // Masks off the alpha byte, so colours compare as plain RGB whatever alpha the image or the
    // palette carries.
    return image.pixel(x, y) & 0xffffff;
}

TEST(VuMeterWidget, DrawsBarsZonesAndScaleAtTheSizeHint)
{
    MeterClock t;
    VuMeterWidget meter(nullptr, t.clock());
    EXPECT_EQ(meter.sizeHint(), QSize(360, 64));
    EXPECT_EQ(meter.minimumSizeHint(), QSize(160, 48));
    meter.resize(meter.sizeHint());
    meter.setLevels(1.0f, 0.01f, 1.5f, 0.01f);  // left: +3.5 dB fills the bar and clips; right: -40 dB

    QImage image(meter.size(), QImage::Format_RGB32);
    meter.render(&image);
    const QRgb green = 0x2ea043, amber = 0xe0b020, red = 0xd03030;
    // The unlit part of a bar is drawn in the palette's Base colour, so the test follows whatever
    // style is in use.
    const QRgb base = meter.palette().color(QPalette::Base).rgb() & 0xffffff;
    // Bars are 348 wide and 22 high at y 0 and 26; amber from x 244, red from x 313.
    EXPECT_EQ(pixel(image, 10, 0), green);
    EXPECT_EQ(pixel(image, 243, 21), green);
    EXPECT_EQ(pixel(image, 244, 10), amber);
    EXPECT_EQ(pixel(image, 313, 10), red);
    EXPECT_EQ(pixel(image, 345, 10), red);
    EXPECT_EQ(pixel(image, 354, 10), red) << "clip lamp";
    EXPECT_EQ(pixel(image, 10, 22), pixel(image, 10, 24)) << "gap between the bars";
    EXPECT_EQ(pixel(image, 10, 26), green);
    EXPECT_EQ(pixel(image, 10, 47), green);
    EXPECT_EQ(pixel(image, 120, 30), base) << "right bar ends at -40 dB";
    EXPECT_EQ(pixel(image, 354, 30), base) << "right clip lamp off";
}

TEST(VuMeterWidget, ALowWidgetStillDrawsFourPixelBars)
{
    MeterClock t;
    VuMeterWidget meter(nullptr, t.clock());
    // At 24 pixels high the bars still get four rows each, at rows 0 to 3 and 8 to 11, and row 5
    // between them is not in bar colour.
    meter.resize(200, 24);
    meter.setLevels(0.5f, 0.5f, 0.5f, 0.5f);
    QImage image(meter.size(), QImage::Format_RGB32);
    meter.render(&image);
    const QRgb green = 0x2ea043;
    for (const int y : {0, 3, 8, 11})
        EXPECT_EQ(pixel(image, 5, y), green) << y;
    EXPECT_NE(pixel(image, 5, 5), green);
}

// Records the rectangles that widgets are asked to repaint.
class PaintLog : public QObject {
public:
    // Returns false so that the paint still reaches the widget; only the target and its rectangle
    // are logged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) rects.push_back({watched, static_cast<QPaintEvent*>(event)->rect()});
        return false;
    }
    std::vector<std::pair<QObject*, QRect>> rects;
};

// A meter at its size hint in a shown window, on a clock of the test's own.
class VuMeterOnScreen : public ::testing::Test {
protected:
    // Fixes the meter at its size hint so that the bar rows and widths checked by the tests hold.
    // It waits for exposure and flushes events so the first full paint is over before any PaintLog
    // is installed.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        meter = new VuMeterWidget(&window, t.clock());
        layout->addWidget(meter);
        meter->setFixedSize(meter->sizeHint());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }

    // Declared before window, so the clock outlives the meter whose lambda points at it.
    MeterClock t;
    QWidget window;
    VuMeterWidget* meter = nullptr;
};

TEST_F(VuMeterOnScreen, ATickRepaintsOnlyTheBarsThatLookDifferent)
{
    PaintLog log;
    // Both the window and the meter are watched, so a repaint that spills onto the window behind
    // the meter is caught.
    window.installEventFilter(&log);
    meter->installEventFilter(&log);

    // Bars at y 0..21 and 26..47, the scale from y 49.
    struct Step {
        const char* what;
        float left;
        float right;
        std::vector<int> barsRepainted;  // 0 left, 1 right
    };
    const Step steps[] = {
        {"both rise", 0.5f, 0.1f, {0, 1}},
        {"nothing changes", 0.5f, 0.1f, {}},
        {"the right one rises", 0.5f, 0.3f, {1}},
        {"the left one clips", 1.0f, 0.3f, {0}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        log.rects.clear();
        // The unchanged step must not advance the time either, since any elapsed time could decay
        // the bars and change how they look.
        t.ms += 33;
        if (step.barsRepainted.empty()) t.ms -= 33;  // no time passes: the same look
        meter->setLevels(step.left, step.right, step.left, step.right);
        QCoreApplication::processEvents();
        EXPECT_LE(log.rects.size(), 1u) << "one paint a tick";
        QRect repainted;
        // Joins every logged rectangle. The top and bottom of the union then show which bars were
        // covered: rows 0 to 21 for the left bar, 26 to 47 for the right bar.
        for (const auto& [widget, rect] : log.rects) {
            EXPECT_EQ(widget, meter) << "the window behind the meter is not repainted";
            repainted |= rect;
        }
        if (step.barsRepainted.empty()) {
            EXPECT_TRUE(repainted.isNull());
            continue;
        }
        // When both bars change, the expected span runs from 0 to 47; when only one changes, it
        // covers that bar's rows alone.
        const int top = step.barsRepainted.front() == 0 ? 0 : 26;
        const int bottom = step.barsRepainted.back() == 0 ? 21 : 47;
        EXPECT_EQ(repainted.top(), top);
        EXPECT_EQ(repainted.bottom(), bottom) << "the scale is not repainted";
    }

    // Painting all its pixels itself, the meter shows the window's colour between and beside its bars.
    const QImage shown = meter->grab().toImage();
    const QRgb windowColour = meter->palette().color(QPalette::Window).rgb() & 0xffffff;
    EXPECT_EQ(pixel(shown, 10, 23), windowColour);
    EXPECT_EQ(pixel(shown, 351, 10), windowColour);
}

TEST_F(VuMeterOnScreen, WhatTheScreenShowsAfterEachTickIsTheWholeMeterRedrawn)
{
    // Ticks repaint only the pixels that change; after each the screen must equal a full drawing.

    struct Tick {
        const char* what;
        int64_t afterMs;
        float peakLeft, peakRight, rmsLeft, rmsRight;
    };
    // The ticks rise, fall, turn a marker red and clip. They then wait 400 ms, inside the marker's
    // hold, and 1700 ms more, which passes both the 1500 ms hold and the lamp's 2000 ms. The last
    // tick pauses 5000 ms, long enough to reach the 15 dB cap on a fall.
    const Tick ticks[] = {
        {"both rise", 33, 0.3f, 0.1f, 0.2f, 0.05f},
        {"the left one falls a little", 33, 0.1f, 0.1f, 0.08f, 0.05f},
        {"a peak above -6 dB turns its marker red", 33, 0.7f, 0.1f, 0.1f, 0.05f},
        {"the right one clips", 33, 0.7f, 1.0f, 0.1f, 0.9f},
        {"silence: the bars fall, the markers hold", 400, 0.0f, 0.0f, 0.0f, 0.0f},
        {"the markers fall and the lamp goes out", 1700, 0.0f, 0.0f, 0.0f, 0.0f},
        {"mono at the top", 33, 1.0f, 1.0f, 1.0f, 1.0f},
        {"a long pause", 5000, 0.01f, 0.01f, 0.01f, 0.01f},
    };
    for (const Tick& tick : ticks) {
        SCOPED_TRACE(tick.what);
        t.ms += tick.afterMs;
        meter->setLevels(tick.peakLeft, tick.peakRight, tick.rmsLeft, tick.rmsRight);
        QCoreApplication::processEvents();
        // grabWindow reads what the screen now holds, built up from partial repaints, while grab()
        // paints the meter anew. Comparing every pixel catches any stale strip left by a repaint
        // region that was too small.
        const QImage shown = window.screen()
                                 ->grabWindow(window.winId(), meter->x(), meter->y(), meter->width(),
                                              meter->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage whole = meter->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differing += pixel(shown, x, y) != pixel(whole, x, y);
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace

