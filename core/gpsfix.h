#pragma once

#include <QMetaType>

namespace rigvane {

// One CRSF GPS frame; valid only when the position can be shown on a map.
struct GpsFix
{
    bool valid = false;
    double latitude = 0.0; // degrees
    double longitude = 0.0; // degrees
    float groundSpeedKmh = 0.0f;
    float headingDeg = 0.0f;
    int altitudeM = 0;
    int satellites = 0;
};

} // namespace rigvane

Q_DECLARE_METATYPE(rigvane::GpsFix)
