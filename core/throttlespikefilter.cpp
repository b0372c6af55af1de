/*
 * Compares the throttle of a tick with the one the previous tick let through.
 */
#include "core/throttlespikefilter.h"

namespace rigvane {

bool ThrottleSpikeFilter::filter(float &throttle, float &brake, bool enabled)
{
    bool spike = false;
    if (enabled && m_previousThrottle < 0.1f && throttle > 0.8f) {
        throttle = 0.0f;
        brake = 0.0f;
        spike = true;
    }
    // After a spike this stores zero, so a throttle held at 0.9 is rejected again on the next
    // tick.
    m_previousThrottle = throttle;
    return spike;
}

} // namespace rigvane
