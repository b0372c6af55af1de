#pragma once

namespace rigvane {

struct EscRange;

// Lets the ESC output coast down gradually instead of dropping to neutral when the throttle
// is released. Keeps the smoothed output between ticks.
class SmoothDeceleration
{
public:
    struct Step
    {
        float target = 0.0f;       // the limited ESC target of this tick
        float decelTarget = 0.0f;  // where coasting ends (the neutral)
        bool hasThrottle = false;
        bool hasBrake = false;
        bool neutralGear = false;  // gear limits on and the shifter in neutral
    };

    // Forgets the smoothed value: the next tick takes its target at once.
    void reset(float neutral);

    float update(const Step &step, bool enabled, int decelRate, const EscRange &range);

    float currentOut() const { return m_currentOut; }
    void setCurrentOut(float value) { m_currentOut = value; }
    bool isPrimed() const { return m_primed; }

    // Channel units the output falls per 7 ms tick while coasting.
    static float stepSize(int decelRate, const EscRange &range);

private:
    float m_currentOut = 992.0f;
    bool m_primed = false;
};

} // namespace rigvane
