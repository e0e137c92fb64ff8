#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace kestrelux::gui {

// Two-channel level meter: an RMS bar with green, amber and red zones, a peak-hold marker and a clip
// lamp per channel, and a dB scale below. Keeps its own ballistics. GUI thread only.
class VuMeterWidget : public QWidget {
    Q_OBJECT

public:
    // Milliseconds on a steady clock; empty: the widget's own timer, started now.
    using Clock = std::function<int64_t()>;

    explicit VuMeterWidget(QWidget* parent = nullptr, Clock clock = {});

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Linear amplitudes (1.0 = full scale); a mono source passes its values for both channels.
    void setLevels(float peakLeft, float peakRight, float rmsLeft, float rmsRight);
    void reset();

    // The meter's state in dB, for tests and the accessibility layer.
    float levelDb(int channel) const { return m_channels[channel].levelDb; }
    float peakDb(int channel) const { return m_channels[channel].peakDb; }
    bool clipLit(int channel) const { return now() < m_channels[channel].clipUntilMs; }

    static float toDb(float amplitude);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Channel {
        float levelDb = -60.0f;
        float peakDb = -60.0f;
        int64_t peakTimeMs = 0;
        int64_t clipUntilMs = 0;
    };
    // What one bar looks like on screen, in pixels; equal looks need no repaint.
    struct Look {
        int bar = -1;
        int peak = -1;  // -1: no marker
        bool peakRed = false;
        bool clip = false;
        bool operator==(const Look&) const = default;
    };
    struct Geometry {
        int barWidth;
        int barHeight;
        int xOf(float db) const;
        int top(int channel) const { return channel == 0 ? 0 : barHeight + 4; }
    };

    int64_t now() const;
    void updateChannel(Channel& channel, float peak, float rms, int64_t nowMs, float dtSeconds);
    Geometry geometry() const;
    Look lookOf(const Channel& channel, const Geometry& geometry, int64_t nowMs) const;
    // The pixels in which one channel's bar differs between two looks.
    static QRegion changedArea(const Look& was, const Look& now, const Geometry& geometry, int channel);

    QElapsedTimer m_timer;
    Clock m_clock;
    Channel m_channels[2];
    Look m_shown[2];  // as last painted
    int64_t m_lastUpdateMs = 0;
};

}  // namespace kestrelux::gui
