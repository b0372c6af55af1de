#pragma once

#include "profiles/rgbcolor.h"

namespace rigvane {

// A coloured span of the strip, in percent of its length, in range mode.
struct LedRangeZone
{
    int startPercent = 0;
    int endPercent = 100;
    RgbColor color;

    bool operator==(const LedRangeZone &o) const
    {
        return startPercent == o.startPercent && endPercent == o.endPercent && color == o.color;
    }
    bool operator!=(const LedRangeZone &o) const { return !(*this == o); }
};

} // namespace rigvane
