#pragma once

#include "motion/motionsystemsettings.h"

#include <array>

namespace rigvane {

// Where the motion platform's settings live between runs, and the ranges the board takes.
class MotionSettingsStore
{
public:
    // Each actuator at its own rig position.
    static constexpr std::array<int, 6> IdentitySlots {0, 1, 2, 3, 4, 5};

    // Within the board's ranges; an actuator map that is not a permutation becomes the identity.
    static MotionSystemSettings clamp(const MotionSystemSettings &settings);
    // The stored settings, clamped; a key not stored keeps its value in defaults.
    static MotionSystemSettings load(const MotionSystemSettings &defaults);
    static void save(const MotionSystemSettings &settings);
};

} // namespace rigvane
