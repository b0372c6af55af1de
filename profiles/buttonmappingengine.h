#pragma once

#include "profiles/buttoncode.h"

#include <array>
#include <cstdint>
#include <functional>

namespace rigvane {

struct ButtonMappingSet;

// Turns the presses of a ButtonMappingSet's inputs into channel values, tick by tick. The
// set's own run-time tables remember toggles, switch positions, ramp values and the last
// state of every edge-triggered code, so a copied set carries on where the original was.
class ButtonMappingEngine
{
public:
    static constexpr int ChannelCount = 16;
    using Channels = std::array<int32_t, ChannelCount>;
    using IsPressed = std::function<bool(ButtonCode)>;

    // Computes channels first..last (both included, clamped to the sixteen) in place. A
    // channel no assigned mapping drives keeps its value. dtMs moves the ramps.
    static void apply(ButtonMappingSet &set, Channels &channels, int first, int last,
                      const IsPressed &isPressed, int dtMs);

    // Clears the run-time tables and seeds each ramp channel with its first mapping's start.
    static void resetState(ButtonMappingSet &set);
};

} // namespace rigvane
