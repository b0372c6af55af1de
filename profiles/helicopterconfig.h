#pragma once

#include "profiles/axisconfig.h"
#include "profiles/deviceidentity.h"
#include "profiles/heliarmsettings.h"
#include "profiles/helicurve.h"
#include "profiles/helidualrates.h"

#include <array>

class QJsonObject;

namespace rigvane {

// The "helicopterConfig" section: devices and axes a helicopter flies from, the calibration
// of roll, pitch, collective and rudder, output channels and the flying settings.
struct HelicopterConfig
{
    enum Axis { Roll = 0, Pitch = 1, Collective = 2, Rudder = 3 };

    HelicopterConfig();

    DeviceIdentity joystickDevice;
    int joystickXAxis = 0;
    int joystickYAxis = 4;
    DeviceIdentity throttleDevice;
    int throttleAxis = 5;
    DeviceIdentity pedalsDevice;
    int pedalsAxis = 3;
    int pedalsAxis2 = -1;
    bool pedalsDifferential = false;
    std::array<AxisConfig, 4> calibration;
    std::array<int, 4> channels{{0, 1, 2, 3}};
    bool armAtIdle = true;
    bool softStart = false;
    int softStartSec = 3;
    HeliArmSettings arm;
    HeliDualRates dualRates;
    HeliCurve pitchCurve;
    HeliCurve throttleCurve;
    int motorChannel = 5;
    bool invertPitch = false;
    bool invertRoll = false;
    bool invertYaw = false;

    QJsonObject toJson() const;
    static HelicopterConfig fromJson(const QJsonObject &object);

    bool operator==(const HelicopterConfig &other) const;
    bool operator!=(const HelicopterConfig &other) const { return !(*this == other); }
};

} // namespace rigvane
