#pragma once

namespace rigvane {

// The three CRSF values an ESC channel moves between. The standard range serves every
// profile whose ESC mode is 0; any other mode brings its own values.
struct EscRange
{
    int neutral = 992;
    int fullForward = 1811;
    int fullReverse = 172;

    static EscRange forMode(int escMode, int neutral, int fullForward, int fullReverse)
    {
        if (escMode == 0)
            return EscRange();
        return EscRange{neutral, fullForward, fullReverse};
    }

    // +1 when forward lies above neutral (the usual wiring), -1 for a reversed ESC.
    int forwardSign() const { return fullForward < neutral ? -1 : 1; }
};

// Pedal travel below this counts as released (25 of 1023.5 steps, single precision).
inline constexpr float kEscDeadBand = 0.024425989f;

} // namespace rigvane
