#pragma once

namespace rigvane {

struct EscRange;

// Turns shaped throttle and brake (0..1) into the ESC target value: brake blending in forward
// mode, a capped throttle in reverse mode. Pure; every formula in single precision.
class EscMixer
{
public:
    static int target(float throttle, float brake, bool reverseMode, int reverseMaxPercent,
                      const EscRange &range);
};

} // namespace rigvane
