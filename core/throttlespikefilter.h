#pragma once

namespace rigvane {

// Rejects a throttle that jumps from released to beyond 80 % within one tick: no real foot
// does that, a glitching pedal or a remapped axis does.
class ThrottleSpikeFilter
{
public:
    void reset() { m_previousThrottle = 0.0f; }

    // Zeroes throttle and brake and returns true on a spike; remembers this tick's throttle.
    bool filter(float &throttle, float &brake, bool enabled);

    float previousThrottle() const { return m_previousThrottle; }

private:
    float m_previousThrottle = 0.0f;
};

} // namespace rigvane
