#pragma once

#include <QString>

namespace rigvane {

// A telemetry sensor discovered for a car, with the name the user gave it.
struct TelemetrySensor
{
    // The sensor's key, such as "RQly" or "GSpd".
    QString id;
    QString label;
    // Empty when the user gave none.
    QString name;

    bool operator==(const TelemetrySensor &o) const
    {
        return id == o.id && label == o.label && name == o.name;
    }
    bool operator!=(const TelemetrySensor &o) const { return !(*this == o); }
};

} // namespace rigvane
