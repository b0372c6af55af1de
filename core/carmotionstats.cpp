/*
 * Counts samples and the longest pause between them, then turns both into rate, loss and gap
 * figures each time a window of at least a second is closed.
 */
#include "core/carmotionstats.h"

#include <algorithm>

namespace rigvane {

void CarMotionStats::onSample(qint64 nowNs)
{
    ++m_frameCount;
    if (m_gap.isValid())
        m_maxGapMs = qint32(std::max<qint64>(m_maxGapMs, m_gap.elapsedMs(nowNs)));
    m_gap.restart(nowNs);
    if (!m_window.isValid())
        m_window.restart(nowNs);
}

bool CarMotionStats::closeWindow(qint64 nowNs, int lostFrames)
{
    if (!m_window.isValid())
        return false;
    const qint64 elapsedMs = m_window.elapsedMs(nowNs);
    if (elapsedMs < WindowMs)
        return false;
    // Divides by the real length, not the nominal second: 60 samples in 1200 ms give 50 per
    // second.
    m_frameRate = float(m_frameCount) * 1000.0f / float(elapsedMs);
    const qint64 total = qint64(m_frameCount) + lostFrames;
    m_lossPercent = total > 0 ? float(lostFrames) * 100.0f / float(total) : 0.0f;
    m_frameCount = 0;
    m_longestGapMs = m_maxGapMs;
    // The gap clock keeps running, so a pause that spans two windows counts in full in the later
    // one.
    m_maxGapMs = 0;
    m_window.restart(nowNs);
    return true;
}

void CarMotionStats::reset()
{
    m_frameCount = 0;
    m_frameRate = 0.0f;
    m_lossPercent = 0.0f;
    m_maxGapMs = 0;
    m_longestGapMs = 0;
    m_window.invalidate();
    m_gap.invalidate();
}

} // namespace rigvane
