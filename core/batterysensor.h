#pragma once

#include <QMetaType>

namespace rigvane {

// The standard CRSF battery-sensor frame, raw: all-0xFF "absent" fields are kept as read.
struct BatterySensor
{
    float voltageV = 0.0f;
    float currentA = 0.0f;
    int capacityMah = 0;
    int remainingPercent = 0; // an unsigned byte
};

} // namespace rigvane

Q_DECLARE_METATYPE(rigvane::BatterySensor)
