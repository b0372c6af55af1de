#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>

namespace cadrel {

// The loop clock of the kit's slow pulses and ripples: a phase from 0 to 1 over the period,
// stepped about 30 times a second. A mark that breathes over a second or more looks the same
// at that rate as at the display's, for half the repaints and wake-ups. Every running pulse
// steps on one shared tick, so the marks of a window repaint together, in one pass, rather
// than each on a beat of its own.
class PulseTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr int StepMs = 33;

    PulseTimer(int periodMs, QObject *parent);
    ~PulseTimer() override;

    int period() const { return m_period; }
    void setPeriod(int ms);
    bool isRunning() const { return bool(m_tick); }
    // Starts from phase 0; a running clock keeps its phase.
    void start();
    void stop();
    // How many pulses step on the shared tick now; it runs only while there are some.
    static int runningCount();

signals:
    void phaseChanged(qreal phase);

private:
    void step();

    QMetaObject::Connection m_tick;
    QElapsedTimer m_clock;
    int m_period;
};

} // namespace cadrel
