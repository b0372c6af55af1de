#pragma once

namespace rigvane {

// Holds the throttle at zero when the pedal already reads nearly full on the first tick after
// a start (a stuck or dropped pedal), until it has been released below 10 %.
class StuckThrottleHold
{
public:
    // At a start: the check looks at the first ticks only.
    void arm(bool enabled);
    // Race control's release holds the throttle until the pedal is lifted.
    void hold() { m_holding = true; }
    bool isHolding() const { return m_holding; }

    float apply(float throttle);

private:
    bool m_armed = false;
    bool m_holding = false;
    int m_ticksSinceStart = 0;
};

} // namespace rigvane
