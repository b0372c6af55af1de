#include "core/smoothdeceleration.h"

#include "core/escrange.h"

#include <algorithm>
#include <cstdlib>

namespace rigvane {

void SmoothDeceleration::reset(float neutral)
{
    m_currentOut = neutral;
    m_primed = false;
}

float SmoothDeceleration::stepSize(int decelRate, const EscRange &range)
{
    // 1 % stands for about one second from full forward to neutral, 100 % for about fifteen.
    // A negative rate from a damaged profile would make a coasting car speed up.
    const float rate = float(std::max(decelRate, 0));
    const float travel = float(std::abs(range.fullForward - range.neutral));
    return travel * 99.0f / ((rate * 14.0f + 85.0f) * 143.0f);
}

float SmoothDeceleration::update(const Step &step, bool enabled, int decelRate,
                                 const EscRange &range)
{
    const auto direct = [&] {
        m_currentOut = step.neutralGear ? step.decelTarget : step.target;
        m_primed = true;
        return m_currentOut;
    };

    if (!enabled)
        return direct();

    if (step.hasBrake) {
        m_currentOut = step.target;
        m_primed = true;
        return m_currentOut;
    }

    const float s = stepSize(decelRate, range);
    if (step.hasThrottle && !step.neutralGear) {
        if (step.target > m_currentOut || !m_primed) {
            m_currentOut = step.target;
        } else if (m_currentOut > step.target) {
            m_currentOut -= s;
            if (m_currentOut < step.target)
                m_currentOut = step.target;
        }
        m_primed = true;
        return m_currentOut;
    }

    // Coasting: no brake, and no throttle or the shifter in neutral.
    if (!m_primed)
        return direct();
    if (m_currentOut > step.decelTarget) {
        // The snap band is 7.5 % of the neutral value itself, not of the forward travel.
        if (m_currentOut <= step.decelTarget + step.decelTarget * 0.075f)
            m_currentOut = step.decelTarget;
        else
            m_currentOut -= s;
    }
    // Only a fall from above neutral is slowed; below neutral it returns at once.
    if (m_currentOut < step.decelTarget)
        m_currentOut = step.decelTarget;
    return m_currentOut;
}

} // namespace rigvane
