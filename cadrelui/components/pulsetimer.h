#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>

namespace cadrel {

// The loop clock of the kit's pulses and ripples: a phase from 0 to 1 over the period, stepped
// every 16 ms, as an animation loop steps. Every running pulse steps on one shared tick, so the
// marks of a window repaint together, in one pass, rather than each on a beat of its own; a
// mark repaints only when its shade changed.
class PulseTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr int StepMs = 16;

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
