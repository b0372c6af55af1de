#include "core/escmixer.h"

#include "core/escrange.h"

#include <algorithm>

namespace rigvane {

int EscMixer::target(float throttle, float brake, bool reverseMode, int reverseMaxPercent,
                     const EscRange &range)
{
    const float d = kEscDeadBand;
    const float n = float(range.neutral);
    const float fw = float(range.fullForward);
    const float rv = float(range.fullReverse);
    const float j = (throttle - d) / (1.0f - d);

    if (reverseMode) {
        // Any brake in reverse mode means stop, not more reverse.
        if (brake > d)
            return range.neutral;
        if (throttle > d)
            return int(n + std::min(float(reverseMaxPercent) / 100.0f, j) * (rv - n));
        return range.neutral;
    }
    if (brake >= 0.1f)
        return int(n + (brake - 0.1f) / 0.9f * (rv - n));
    if (brake > d) {
        // A light brake fades the throttle out before it starts braking.
        const float k = (1.0f - brake / 0.1f) * throttle;
        if (k > d)
            return int(n + (fw - n) * (k - d) / (1.0f - d));
        return range.neutral;
    }
    if (throttle > d)
        return int(n + (fw - n) * j);
    return range.neutral;
}

} // namespace rigvane
