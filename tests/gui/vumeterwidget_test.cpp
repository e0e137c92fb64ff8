#include "gui/mainwindow/vumeterwidget.h"
#include "tests/app/appapplicationenvironment.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using kestrelux::gui::VuMeterWidget;

constexpr float kMinus10Db = 0.316227766f;  // -10 dB as a linear amplitude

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
    for (const Case c :
         {Case{1.0f, true}, Case{0.999f, false}, Case{2.0f, true}, Case{std::nanf(""), false}}) {
        MeterClock t;
        VuMeterWidget meter(nullptr, t.clock());
        meter.setLevels(c.peak, 0.0f, 0.1f, 0.0f);
        EXPECT_EQ(meter.clipLit(0), c.lit) << c.peak;
        EXPECT_FALSE(meter.clipLit(1));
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
    meter.setLevels(1.0f, 1.0f, 0.5f, 0.5f);
    t.ms = 1500;
    meter.setLevels(1.0f, 0.0f, 0.5f, 0.5f);
    t.ms = 3000;
    EXPECT_TRUE(meter.clipLit(0));
    EXPECT_FALSE(meter.clipLit(1));
    meter.reset();
    EXPECT_FALSE(meter.clipLit(0));
    EXPECT_FLOAT_EQ(meter.levelDb(0), -60.0f);
    EXPECT_FLOAT_EQ(meter.peakDb(0), -60.0f);
}

TEST(VuMeterWidget, PeakHoldsThenFallsAndTheBarFallsAtOnce)
{
    MeterClock t;
    VuMeterWidget meter(nullptr, t.clock());
    meter.setLevels(kMinus10Db, kMinus10Db, kMinus10Db, kMinus10Db);
    ASSERT_NEAR(meter.peakDb(0), -10.0f, 1e-4);
    ASSERT_NEAR(meter.levelDb(0), -10.0f, 1e-4);

    // Silence in 100 ms steps: the bar falls 3 dB a step, the marker holds 1.5 s, then falls 2 dB a step.
    struct Step {
        int64_t atMs;
        float level;
        float peak;
    };
    const Step steps[] = {{100, -13.0f, -10.0f},  {200, -16.0f, -10.0f},  {1500, -55.0f, -10.0f},
                          {1600, -58.0f, -12.0f}, {1700, -60.0f, -14.0f}, {3700, -60.0f, -54.0f},
                          {3800, -60.0f, -56.0f}};
    int64_t last = 0;
    for (const Step& step : steps) {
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
    for (const Case c : {Case{0.0f, -60.0f}, Case{-1.0f, -60.0f}, Case{1e-6f, -60.0f}, Case{1.0f, 0.0f},
                         Case{2.0f, 6.0f}, Case{0.1f, -20.0f}})
        EXPECT_NEAR(VuMeterWidget::toDb(c.amplitude), c.db, 1e-3) << c.amplitude;
}

QRgb pixel(const QImage& image, int x, int y)
{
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
    meter.resize(200, 24);
    meter.setLevels(0.5f, 0.5f, 0.5f, 0.5f);
    QImage image(meter.size(), QImage::Format_RGB32);
    meter.render(&image);
    const QRgb green = 0x2ea043;
    for (const int y : {0, 3, 8, 11})
        EXPECT_EQ(pixel(image, 5, y), green) << y;
    EXPECT_NE(pixel(image, 5, 5), green);
}

}  // namespace
