#pragma once

#include <QtGlobal>

namespace rigvane {

// An elapsed-time mark on an injected monotonic clock, in nanoseconds. Like QElapsedTimer, but
// the caller hands in the current time, so a tick reads its clock once and tests step it.
struct Stopwatch
{
    bool isValid() const { return m_valid; }
    void restart(qint64 nowNs)
    {
        m_startNs = nowNs;
        m_valid = true;
    }
    void invalidate() { m_valid = false; }
    qint64 elapsedNs(qint64 nowNs) const { return nowNs - m_startNs; }
    qint64 elapsedMs(qint64 nowNs) const { return (nowNs - m_startNs) / 1000000; }

private:
    qint64 m_startNs = 0;
    bool m_valid = false;
};

} // namespace rigvane
