/*
 * Keeps two running extremes per axis: start() sets them, sample() widens them and winner()
 * compares the gaps. The caller pairs samples with countDown() and asks for the winner when that
 * returns true.
 */
#include "heli/heliaxisdetection.h"

#include <algorithm>

namespace rigvane {

void HeliAxisDetection::start(const Readings &current)
{
    // Both extremes begin at the present reading, so an axis resting at -1 starts with a range of
    // 0, not 1.
    m_lowest = current;
    m_highest = current;
    m_ticksLeft = Ticks;
}

void HeliAxisDetection::sample(const Readings &current)
{
    for (std::size_t i = 0; i < std::size_t(AxisCount); ++i) {
        m_lowest[i] = std::min(m_lowest[i], current[i]);
        m_highest[i] = std::max(m_highest[i], current[i]);
    }
}

bool HeliAxisDetection::countDown()
{
    --m_ticksLeft;
    return m_ticksLeft <= 0;
}

float HeliAxisDetection::range(int axis) const
{
    if (axis < 0 || axis >= AxisCount)
        return 0.0f;
    return m_highest[std::size_t(axis)] - m_lowest[std::size_t(axis)];
}

int HeliAxisDetection::winner() const
{
    int best = -1;
    float bestRange = Threshold;
    for (int i = 0; i < AxisCount; ++i) {
        // Strictly wider: an equal range on a later axis never takes over.
        if (range(i) > bestRange) {
            bestRange = range(i);
            best = i;
        }
    }
    return best;
}

} // namespace rigvane
