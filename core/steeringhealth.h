#pragma once

#include <QMetaType>

namespace rigvane {

// Whether turning the wheel moves the car's steering channel; the screens and the phone app
// show it. The numbers are part of the phone app's interface.
enum class SteeringHealth {
    Ok = 0,
    CalibrationInvalid = 1,
    NotReachingChannel = 2,
    NoInput = 3,
};

} // namespace rigvane

Q_DECLARE_METATYPE(rigvane::SteeringHealth)
