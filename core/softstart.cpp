#include "core/softstart.h"

#include <QtGlobal>

#include <algorithm>

namespace rigvane {

void SoftStart::start(bool enabled)
{
    m_active = enabled;
    m_elapsedMs = 0;
}

float SoftStart::apply(float throttle, int durationSec, int floorPercent, int dtMs)
{
    if (!m_active)
        return throttle;
    m_elapsedMs += dtMs;
    const qint64 durationMs = qint64(durationSec) * 1000;
    const float floor = float(floorPercent) / 100.0f;
    // A ramp of no length (or a negative one from a damaged profile) has no limit at all.
    float progress = 1.0f;
    if (durationMs > 0)
        progress = std::min(float(m_elapsedMs) / float(durationMs), 1.0f);
    const float limit = progress * (1.0f - floor) + floor;
    if (m_elapsedMs >= durationMs)
        m_active = false;
    return std::min(limit, throttle);
}

} // namespace rigvane
