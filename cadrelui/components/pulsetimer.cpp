#include "cadrelui/components/pulsetimer.h"

#include <algorithm>

namespace cadrel {

PulseTimer::PulseTimer(int periodMs, QObject *parent)
    : QObject(parent)
    , m_period(std::max(1, periodMs))
{
    m_timer.setInterval(StepMs);
    connect(&m_timer, &QTimer::timeout, this, &PulseTimer::step);
}

void PulseTimer::setPeriod(int ms)
{
    m_period = std::max(1, ms);
}

void PulseTimer::start()
{
    if (m_timer.isActive())
        return;
    m_clock.start();
    m_timer.start();
    emit phaseChanged(0.0);
}

void PulseTimer::stop()
{
    m_timer.stop();
}

void PulseTimer::step()
{
    emit phaseChanged(qreal(m_clock.elapsed() % m_period) / m_period);
}

} // namespace cadrel
