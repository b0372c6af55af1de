/*
 * Holds back a sudden jump in each value for up to MaxHeldTicks calls, then accepts it; the first
 * call after reset() passes unfiltered.
 */
#include "core/heliglitchfilter.h"

#include <cmath>

namespace rigvane {

void HeliGlitchFilter::reset()
{
    m_primed = false;
    m_held.fill(0);
}

HeliGlitchFilter::Values HeliGlitchFilter::filter(const Values &values)
{
    Values out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float value = values[i];
        // A value back near m_last ends the hold and clears its count.
        if (m_primed && std::fabs(value - m_last[i]) > Threshold && m_held[i] < MaxHeldTicks) {
            ++m_held[i];
        } else {
            m_held[i] = 0;
            m_last[i] = value;
        }
        out[i] = m_last[i];
    }
    m_primed = true;
    return out;
}

} // namespace rigvane
