#pragma once

namespace rigvane {

struct AxisSettings;

// The car's steering channel: the wheel's reading narrowed to the car's steering angle, then
// through the steering axis settings, or only its calibration and inversion where the servo's
// own end points are set. The wheel reading is the wheel base's mapped steering, -1..1.
class SteeringShaper
{
public:
    // The CH1 value of a steering position.
    static int toChannel(float steering, const AxisSettings &settings);
    // The wheel reading stretched so that the steering angle gives full lock. A rotation the
    // wheel applied itself (appliedRotationDeg > 0) takes the place of the profile's.
    static float scaled(float wheel, const AxisSettings &settings, int appliedRotationDeg);
    // Degrees the wheel is turned from centre.
    static float wheelAngleDeg(float wheel, const AxisSettings &settings, int appliedRotationDeg);
    // Whether full right gives a smaller channel value than full left.
    static bool isChannelReversed(const AxisSettings &settings);
};

} // namespace rigvane
