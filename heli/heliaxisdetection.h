#pragma once

#include <array>

namespace rigvane {

// Finds the axis a helicopter control was swept on: over a fixed number of ticks it keeps the
// lowest and highest reading of every axis and names the one with the widest range. Plain
// arithmetic, so it is checked without devices or timers.
class HeliAxisDetection
{
public:
    static constexpr int AxisCount = 8;
    // About three seconds at the dialog's 33 ms poll.
    static constexpr int Ticks = 90;
    // A fifth of the full -1..1 travel; exactly this much is not enough.
    static constexpr float Threshold = 0.4f;
    using Readings = std::array<float, AxisCount>;

    // Starts over from the readings now.
    void start(const Readings &current);
    void sample(const Readings &current);
    // Counts one tick off; true when the last one has gone.
    bool countDown();
    int ticksLeft() const { return m_ticksLeft; }
    float range(int axis) const;
    // The widest range above Threshold (ties to the lower index), else -1.
    int winner() const;

private:
    Readings m_lowest{};
    Readings m_highest{};
    int m_ticksLeft = 0;
};

} // namespace rigvane
