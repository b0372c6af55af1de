#pragma once

#include "core/gpsfix.h"

namespace cadreltest {

// A valid fix at a position, as the telemetry decoder would give it.
inline rigvane::GpsFix gpsFixAt(double latitude, double longitude, float speedKmh,
                                int satellites = 0, float headingDeg = 0.0f)
{
    rigvane::GpsFix fix;
    fix.valid = true;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.groundSpeedKmh = speedKmh;
    fix.satellites = satellites;
    fix.headingDeg = headingDeg;
    return fix;
}

} // namespace cadreltest
