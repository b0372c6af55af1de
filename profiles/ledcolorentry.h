#pragma once

#include "profiles/rgbcolor.h"

namespace rigvane {

// The colour of one LED of the strip in per-LED mode.
struct LedColorEntry
{
    int index = 0;
    RgbColor color;

    bool operator==(const LedColorEntry &o) const { return index == o.index && color == o.color; }
    bool operator!=(const LedColorEntry &o) const { return !(*this == o); }
};

} // namespace rigvane
