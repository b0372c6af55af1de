/*
 * Measures how far each axis strays from a baseline: start() must come first, sample() follows for
 * each set of readings, and winner() can be asked at any point after that.
 */
#include "car/axisdetection.h"

#include <cmath>

namespace rigvane {

void AxisDetection::start(const Readings &baseline)
{
    m_baseline = baseline;
    m_maximum.fill(0.0f);
}

void AxisDetection::sample(const Readings &current)
{
    for (int i = 0; i < AxisCount; ++i) {
        const float distance = std::fabs(current[std::size_t(i)] - m_baseline[std::size_t(i)]);
        // The peak is kept, not the last distance, so a pedal pressed and released still counts:
        // from a baseline of -1, readings of 0.4 and then -1 leave 1.4.
        if (distance > m_maximum[std::size_t(i)])
            m_maximum[std::size_t(i)] = distance;
    }
}

int AxisDetection::winner() const
{
    int best = -1;
    float bestValue = 0.0f;
    for (int i = 0; i < AxisCount; ++i) {
        // Strictly greater: an equal movement on a later axis never takes over.
        if (m_maximum[std::size_t(i)] > bestValue) {
            bestValue = m_maximum[std::size_t(i)];
            best = i;
        }
    }
    return best >= 0 && bestValue > Threshold ? best : -1;
}

float AxisDetection::movement(int axis) const
{
    return axis >= 0 && axis < AxisCount ? m_maximum[std::size_t(axis)] : 0.0f;
}

} // namespace rigvane
