#pragma once

#include "core/periodictick.h"

class QTimer;

namespace rigvane {

// The periodic tick on a precise QTimer, where no timerfd exists, and on a clock a test steps
// (the test holds the timer and calls onTimerTimeout itself). Missed periods are read off the
// clock against the schedule set at start.
class PreciseTimerTick : public PeriodicTick
{
    Q_OBJECT

public:
    PreciseTimerTick(Clock clock, QObject *parent = nullptr);

    void start(int periodMs) override;
    void stop() override;
    bool isActive() const override { return m_active; }
    QString backendName() const override { return QStringLiteral("precise timer"); }

    // The timer that wakes it, for a test that drives the ticks itself.
    QTimer *timer() const { return m_timer; }

public Q_SLOTS:
    void onTimerTimeout();

private:
    Clock m_clock;
    QTimer *m_timer = nullptr;
    qint64 m_periodMs = 0;
    qint64 m_nextDueMs = 0;
    bool m_active = false;
};

} // namespace rigvane
