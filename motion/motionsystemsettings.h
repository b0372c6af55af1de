#pragma once

#include <QMetaType>

#include <array>

namespace rigvane {

// The motion platform's settings as the board takes them: what the actuators can do, how the
// rig moves, where each actuator sits and when the rig goes to sleep.
struct MotionSystemSettings
{
    int intensity = 100;   // percent
    int travelMm = 140;
    int speedPct = 100;
    int accelPct = 100;
    int parkMm = 75;
    int strokeMm = 150;
    // Entry k is the rig position (front left, front right, rear left, rear right, yaw, surge)
    // at which actuator k sits.
    std::array<int, 6> actuatorSlots {0, 1, 2, 3, 4, 5};
    bool sleepEnabled = false;
    int sleepSeconds = 10;

    friend bool operator==(const MotionSystemSettings &a, const MotionSystemSettings &b)
    {
        return a.intensity == b.intensity && a.travelMm == b.travelMm && a.speedPct == b.speedPct
            && a.accelPct == b.accelPct && a.parkMm == b.parkMm && a.strokeMm == b.strokeMm
            && a.actuatorSlots == b.actuatorSlots && a.sleepEnabled == b.sleepEnabled
            && a.sleepSeconds == b.sleepSeconds;
    }
    friend bool operator!=(const MotionSystemSettings &a, const MotionSystemSettings &b)
    {
        return !(a == b);
    }
};

} // namespace rigvane

Q_DECLARE_METATYPE(rigvane::MotionSystemSettings)
