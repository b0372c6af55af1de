#pragma once

#include "profiles/axismapping.h"
#include "profiles/axissettings.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace rigvane {

struct DeviceIdentity;
struct DeviceConnections;

// The "controls" user preset as a file holds it: the axis calibration with the wheel's
// rotation and steering angle, and the car devices' custom axis mappings by product name.
// A plain codec; the owner applies what it reads (a safety stop first, then the setters).
class ControlsPreset
{
public:
    static QJsonObject capture(const AxisSettings &axes, const DeviceConnections &devices);
    // The working settings with the preset's axes (each keeps its own name), its wheel
    // rotation (90..2520) and its steering angle (below 1 is off) where it holds them.
    static AxisSettings readAxes(const AxisSettings &current, const QJsonObject &data);

    enum class Mapping { None, Restore, OtherDevice };
    // Whether the preset's entry under key ("wheelBase", "pedals") gives its custom mapping
    // back to the saved device: an absent, empty or not custom entry is nothing to restore or
    // report; one saved for another product name (letter case aside) is not restored.
    static Mapping readMapping(const QJsonObject &data, const QString &key,
                               const DeviceIdentity &saved, AxisMapping *mapping);
};

} // namespace rigvane
