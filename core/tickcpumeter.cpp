/*
 * Sums thread CPU time and divides it by a count. The caller takes threadCpuNs() before the work
 * and passes it back on the same thread, since the clock counts that thread alone.
 */
#include "core/tickcpumeter.h"

#include <ctime>

namespace rigvane {

double TickCpuMeter::threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

void TickCpuMeter::tickDone(double startNs)
{
    // Load and store are two steps here, so a second adding thread could lose an update.
    m_tickNs.store(m_tickNs.load() + (threadCpuNs() - startNs));
    m_ticks.store(m_ticks.load() + 1);
}

void TickCpuMeter::writeDone(double startNs)
{
    m_writeNs.store(m_writeNs.load() + (threadCpuNs() - startNs));
}

double TickCpuMeter::meanTickUs() const
{
    const quint64 ticks = m_ticks.load();
    // Nanoseconds to microseconds: 3,000,000 ns over 10 ticks gives 300. Before the first tick the
    // mean is 0.
    return ticks ? m_tickNs.load() / double(ticks) / 1000.0 : 0.0;
}

double TickCpuMeter::meanWriteUs(quint64 frames) const
{
    return frames ? m_writeNs.load() / double(frames) / 1000.0 : 0.0;
}

} // namespace rigvane
