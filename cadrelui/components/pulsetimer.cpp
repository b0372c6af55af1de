/*
 * Sends looping phases to pulses from one shared timer. Starting a pulse connects its step to that
 * timer; the count of running pulses starts the timer at the first and stops it at the last, while
 * a clock per pulse gives each its own phase.
 */
#include "cadrelui/components/pulsetimer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace cadrel {

namespace {

int g_running = 0;

// The one tick the pulses share, made on first use and gone with the application.
QTimer *sharedTick()
{
    static QPointer<QTimer> tick;
    if (!tick) {
        tick = new QTimer(QCoreApplication::instance());
        tick->setInterval(PulseTimer::StepMs);
    }
    return tick;
}

} // namespace

// Kept at 1 ms or more, as step() divides by the period.
PulseTimer::PulseTimer(int periodMs, QObject *parent)
    : QObject(parent)
    , m_period(std::max(1, periodMs))
{
}

PulseTimer::~PulseTimer()
{
    // A pulse destroyed while running must still leave the count, or the shared tick would run on.
    stop();
}

void PulseTimer::setPeriod(int ms)
{
    m_period = std::max(1, ms);
}

int PulseTimer::runningCount()
{
    return g_running;
}

void PulseTimer::start()
{
    if (m_tick)
        return;
    QTimer *tick = sharedTick();
    m_clock.start();
    m_tick = connect(tick, &QTimer::timeout, this, &PulseTimer::step);
    if (++g_running == 1)
        tick->start();
    emit phaseChanged(0.0);
}

void PulseTimer::stop()
{
    if (!m_tick)
        return;
    disconnect(m_tick);
    m_tick = {};
    if (--g_running == 0)
        sharedTick()->stop();
}

void PulseTimer::step()
{
    // At a period of 1000, 2250 ms elapsed give 250 / 1000 = 0.25; 1 itself is never sent.
    emit phaseChanged(qreal(m_clock.elapsed() % m_period) / m_period);
}

} // namespace cadrel
