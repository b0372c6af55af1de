/*
 * Drives the tick from a QTimer and finds how many periods a wake covers by comparing the clock
 * with the next due time.
 */
#include "core/precisetimertick.h"

#include <QTimer>

#include <algorithm>

namespace rigvane {

PreciseTimerTick::PreciseTimerTick(Clock clock, QObject *parent)
    : PeriodicTick(parent)
    , m_clock(std::move(clock))
    , m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &PreciseTimerTick::onTimerTimeout);
}

void PreciseTimerTick::start(int periodMs)
{
    // At least 1, because onTimerTimeout() divides by it.
    m_periodMs = std::max(1, periodMs);
    m_nextDueMs = m_clock() + m_periodMs;
    m_active = true;
    m_timer->start(int(m_periodMs));
}

void PreciseTimerTick::stop()
{
    m_active = false;
    m_timer->stop();
}

void PreciseTimerTick::onTimerTimeout()
{
    if (!m_active)
        return;
    // A wake a little before its time (the timer rounds to milliseconds) is that period's.
    const qint64 lateMs = m_clock() - m_nextDueMs;
    // With a period of 7, a wake 15 ms late covers 1 + 15 / 7 = 3 periods, and the due time moves
    // on by 21, keeping to the schedule.
    const quint64 periods = lateMs > 0 ? 1 + quint64(lateMs / m_periodMs) : 1;
    m_nextDueMs += qint64(periods) * m_periodMs;
    expire(periods);
}

} // namespace rigvane
