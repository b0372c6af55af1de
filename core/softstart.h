#pragma once

namespace rigvane {

// Ramps the highest allowed throttle from a floor up to full over the first seconds after a
// start, so a car does not leap away.
class SoftStart
{
public:
    void start(bool enabled);
    bool isActive() const { return m_active; }
    int elapsedMs() const { return m_elapsedMs; }

    // One tick of dtMs: the throttle (0..1) held under the ramp's current limit.
    float apply(float throttle, int durationSec, int floorPercent, int dtMs);

private:
    bool m_active = false;
    int m_elapsedMs = 0;
};

} // namespace rigvane
