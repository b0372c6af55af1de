/*
 * Works out the gear from the mapped buttons, or from the stick when no forward gear has one.
 * Neutral wins over reverse, and reverse over the gears.
 */
#include "core/shiftergear.h"

#include "profiles/shiftermapping.h"

namespace rigvane {

int ShifterGear::read(const ShifterMapping &mapping, const std::function<bool(int)> &buttonDown,
                      float stickY)
{
    // Slot 0 neutral, 1 reverse, 2..8 gears 1..7.
    const auto &positions = mapping.buttonIndex;
    const auto pressed = [&](int button) { return button >= 0 && buttonDown(button); };
    if (pressed(positions[0]))
        return 0;
    if (pressed(positions[1]))
        return -1;
    bool anyGearMapped = false;
    for (int g = 1; g <= 7; ++g) {
        const int button = positions[std::size_t(g + 1)];
        if (button >= 0)
            anyGearMapped = true;
        if (pressed(button))
            return g;
    }
    // A button for neutral or reverse alone does not count here, so the stick still decides.
    if (anyGearMapped)
        return 0;
    return stickY < -0.5f ? 1 : (stickY > 0.5f ? -1 : 0);
}

} // namespace rigvane
