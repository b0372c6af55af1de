#pragma once

#include <functional>

namespace rigvane {

struct ShifterMapping;

// The gear a shifter is in: -1 reverse, 0 neutral, 1..7.
class ShifterGear
{
public:
    // buttonDown answers for a button index; stickY is the shifter's fore-and-aft axis, read
    // only when no gear has a button (a sequential or analogue shifter).
    static int read(const ShifterMapping &mapping, const std::function<bool(int)> &buttonDown,
                    float stickY);
};

} // namespace rigvane
