/*
 * Computes the CH1 value in two parts: scaled stretches the wheel reading so that the car's
 * steering angle fills the range, and toChannel maps a position onto the end points.
 */
#include "core/steeringshaper.h"

#include "core/crsfprotocol.h"
#include "profiles/axissettings.h"

#include <algorithm>

namespace rigvane {

namespace {

int rotationOf(const AxisSettings &s, int appliedRotationDeg)
{
    return appliedRotationDeg > 0 ? appliedRotationDeg : s.wheelRotationDeg;
}

} // namespace

int SteeringShaper::toChannel(float x, const AxisSettings &s)
{
    const int left = s.steeringLeft;
    const int center = s.steeringCenter;
    const int right = s.steeringRight;
    const AxisConfig &axis = s.axes[AxisSettings::Steering];
    if (left == 0 && center == 1024 && right == 2047)
        return fullRangeToCrsf(axis.apply(x, true));

    // Custom end points: only calibration and inversion, the servo's travel does the rest.
    x = axis.applyCalibration(x, true);
    if (axis.inverted)
        x = -x;
    x = std::clamp(x, -1.0f, 1.0f);
    // Each side has its own slope, so unequal travel still meets at the centre: with end points
    // 300, 1000 and 1800, -0.5 gives 650 and 0.5 gives 1400.
    if (x < 0.0f)
        return int(float(center) + float(center - left) * x);
    return int(float(center) + float(right - center) * x);
}

float SteeringShaper::scaled(float wheel, const AxisSettings &s, int appliedRotationDeg)
{
    const int rotation = rotationOf(s, appliedRotationDeg);
    int angle = s.steeringAngleDeg;
    if (angle <= 0 || angle >= s.wheelRotationDeg)
        angle = s.wheelRotationDeg;
    if (rotation <= 0 || angle >= rotation)
        return wheel;
    const AxisConfig &axis = s.axes[AxisSettings::Steering];
    const float c = axis.useCalibration ? axis.inputCenter : 0.0f;
    // Stretching about c keeps the calibrated centre in place. With c at 0, a 900 degree rotation
    // and a 360 degree angle turn 0.2 into 0.5.
    return float(rotation) / float(angle) * (wheel - c) + c;
}

float SteeringShaper::wheelAngleDeg(float wheel, const AxisSettings &s, int appliedRotationDeg)
{
    // The range -1..1 spans the whole rotation, so 1 at 900 degrees is 450.
    return float(rotationOf(s, appliedRotationDeg)) * wheel * 0.5f;
}

bool SteeringShaper::isChannelReversed(const AxisSettings &s)
{
    return toChannel(1.0f, s) < toChannel(-1.0f, s);
}

} // namespace rigvane
