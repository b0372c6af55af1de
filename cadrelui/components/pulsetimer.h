#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace cadrel {

// The loop clock of the kit's slow pulses and ripples: a phase from 0 to 1 over the period,
// stepped about 30 times a second. A mark that breathes over a second or more looks the same
// at that rate as at the display's, for half the repaints and wake-ups.
class PulseTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr int StepMs = 33;

    PulseTimer(int periodMs, QObject *parent);

    int period() const { return m_period; }
    void setPeriod(int ms);
    bool isRunning() const { return m_timer.isActive(); }
    // Starts from phase 0; a running clock keeps its phase.
    void start();
    void stop();

signals:
    void phaseChanged(qreal phase);

private:
    void step();

    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_period;
};

} // namespace cadrel
