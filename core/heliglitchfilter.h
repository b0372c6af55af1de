#pragma once

#include <array>

namespace rigvane {

// Holds back a single-tick jump of a flight axis (a noisy pot or a USB glitch) for a few
// ticks; a jump that persists is accepted. One filter keeps roll, pitch, collective and rudder.
class HeliGlitchFilter
{
public:
    static constexpr int AxisCount = 4;
    static constexpr float Threshold = 0.6f;
    static constexpr int MaxHeldTicks = 4;

    using Values = std::array<float, AxisCount>;

    // Unprimed: the next values are taken as they are.
    void reset();
    // One tick: returns the values to send.
    Values filter(const Values &values);

    bool isPrimed() const { return m_primed; }
    int heldTicks(int axis) const { return m_held[std::size_t(axis)]; }

private:
    bool m_primed = false;
    Values m_last{};
    std::array<int, AxisCount> m_held{};
};

} // namespace rigvane
