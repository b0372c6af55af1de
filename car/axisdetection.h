#pragma once

#include <array>

namespace rigvane {

// Finds the raw axis a user moved: remembers where every axis stood at the start, keeps the
// largest distance from there per axis, and names the one that travelled furthest. Plain
// arithmetic, so the thresholds can be checked without devices or timers.
class AxisDetection
{
public:
    static constexpr int AxisCount = 8;
    // Raw readings span -1..1, so this is 15 % of the full travel; exactly this much is not enough.
    static constexpr float Threshold = 0.3f;
    using Readings = std::array<float, AxisCount>;

    void start(const Readings &baseline);
    void sample(const Readings &current);
    // The axis with the largest movement above Threshold (ties to the lower index), else -1.
    int winner() const;
    float movement(int axis) const;

private:
    Readings m_baseline{};
    Readings m_maximum{};
};

} // namespace rigvane
