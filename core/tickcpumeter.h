#pragma once

#include <QtGlobal>

#include <atomic>

namespace rigvane {

// The drive loop's own cost: the thread CPU time of its ticks and of the frame writes inside
// them. Added to on the loop's thread only; the means are read from any thread.
class TickCpuMeter
{
public:
    // The calling thread's CPU time so far.
    static double threadCpuNs();

    // One tick that began at startNs on threadCpuNs()'s clock is over.
    void tickDone(double startNs);
    // One frame write that began at startNs is over.
    void writeDone(double startNs);

    double meanTickUs() const;
    double meanWriteUs(quint64 frames) const;

private:
    std::atomic<quint64> m_ticks{0};
    std::atomic<double> m_tickNs{0.0};
    std::atomic<double> m_writeNs{0.0};
};

} // namespace rigvane
