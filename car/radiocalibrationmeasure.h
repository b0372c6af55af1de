#pragma once

#include <QList>
#include <QString>

namespace rigvane {

// One held measurement of the radio calibration: reads the receiver console's report lines,
// gathers the pulse widths of the measured channel and, once a second, decides whether the
// input held still. A second counts only when a line carrying the measured channel arrived
// during it, so a silent receiver never runs the countdown down and a channel that was never
// reported is never recorded.
class RadioCalibrationMeasure
{
public:
    enum Channel { Ch1 = 0, Ch2 = 1 };

    enum class TickResult {
        Idle,      // no measurement runs
        Waiting,   // no report of the channel since the previous tick: the countdown holds
        Unsteady,  // the pulses spread too far: the countdown starts again
        Steady,    // one steady second counted
        Recorded,  // the countdown ran out: recordedValue() holds the channel's CRSF value
    };

    static constexpr int HoldSeconds = 5;
    static constexpr int MaxSamples = 30;
    static constexpr int MinSamplesForSpread = 10;
    static constexpr int SpreadWindow = 20;
    static constexpr int MaxSpreadMicros = 100;
    static constexpr int MaxCrsfValue = 2047;

    // Takes one console line (without its line end); returns true when it carried a channel.
    bool parseLine(const QString &line);

    void start(Channel channel);
    void stop();
    TickResult tick();

    bool isMeasuring() const { return m_measuring; }
    Channel channel() const { return m_channel; }
    int countdown() const { return m_countdown; }
    const QList<int> &samples() const { return m_samples; }
    int recordedValue() const { return m_recorded; }

    bool hasSeen(Channel channel) const { return m_seen[channel]; }
    int latestMicros(Channel channel) const { return m_micros[channel]; }
    int latestCrsf(Channel channel) const { return m_crsf[channel]; }

private:
    bool m_measuring = false;
    Channel m_channel = Ch1;
    int m_countdown = HoldSeconds;
    int m_recorded = 0;
    bool m_freshSinceTick = false;
    QList<int> m_samples;
    bool m_seen[2] = {false, false};
    int m_micros[2] = {0, 0};
    int m_crsf[2] = {0, 0};
};

} // namespace rigvane
