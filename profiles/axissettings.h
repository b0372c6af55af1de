#pragma once

#include "profiles/axisconfig.h"

#include <QString>

#include <array>

class QJsonObject;

namespace rigvane {

// The "axisSettings" section of a car profile: shaping of the four controls and the drive
// settings of the car (ESC range, steering end points, limiters, reverse, soft start, safety).
struct AxisSettings
{
    enum Axis { Steering = 0, Throttle = 1, Brake = 2, Clutch = 3 };

    AxisSettings();

    std::array<AxisConfig, 4> axes;
    // 0 is the standard ESC range; any other value uses the three esc values below.
    int escMode = 0;
    QString escPresetId;
    int escNeutral = 992;
    int escFullForward = 1811;
    int escFullReverse = 172;
    int steeringLeft = 0;
    int steeringCenter = 1024;
    int steeringRight = 2047;
    int wheelRotationDeg = 900;
    // 0, or anything not below wheelRotationDeg, means the full rotation.
    int steeringAngleDeg = 0;
    bool smoothDeceleration = false;
    int decelRate = 20;
    bool pitLimiterEnabled = false;
    int pitLimiterValue = 1200;
    bool gearThrottleLimitEnabled = false;
    std::array<int, 7> gearThrottleLimitPercent{{100, 100, 100, 100, 100, 100, 100}};
    bool reverseEnabled = false;
    int reverseButtonIndex = -1;
    int reverseMaxPercent = 100;
    bool softStartEnabled = true;
    int softStartDurationSec = 30;
    int softStartFloorPercent = 10;
    bool stuckThrottleDetectionEnabled = true;
    bool throttleSpikeRejectionEnabled = true;

    QJsonObject toJson() const;
    // Reads into this record: axes and gear limits the object does not hold stay as they are.
    void fromJson(const QJsonObject &object);

    bool operator==(const AxisSettings &other) const;
    bool operator!=(const AxisSettings &other) const { return !(*this == other); }
};

} // namespace rigvane
