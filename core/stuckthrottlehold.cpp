/*
 * Replaces the throttle with zero while a hold is active, and lets arm's check start one.
 */
#include "core/stuckthrottlehold.h"

namespace rigvane {

void StuckThrottleHold::arm(bool enabled)
{
    m_armed = enabled;
    m_holding = false;
    m_ticksSinceStart = 0;
}

float StuckThrottleHold::apply(float throttle)
{
    if (m_armed) {
        if (throttle < 0.1f) {
            m_armed = false;
        } else if (m_ticksSinceStart == 0 && throttle > 0.9f) {
            // After arm, only the first tick can start the hold: 0.95 there gives zero until a
            // reading falls below 0.1.
            m_armed = false;
            m_holding = true;
        }
        ++m_ticksSinceStart;
        if (m_ticksSinceStart >= 3)
            m_armed = false;
    }
    if (m_holding) {
        if (throttle < 0.1f)
            m_holding = false;
        else
            return 0.0f;
    }
    return throttle;
}

} // namespace rigvane
