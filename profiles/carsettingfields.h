#pragma once

#include <QJsonObject>
#include <QLatin1String>

#include <vector>

namespace rigvane {

struct AxisSettings;

// Every field of a car's axis settings in one table, with what a change of it means: whether
// it stops a running car (a car must not jump when its calibration or ESC range moves under
// it) and whether a controls preset carries it. A new field is one row here; the stop rule
// and the preset copy follow from the rows.
class CarSettingFields
{
public:
    enum Role : unsigned {
        StopsRunningCar = 1u << 0,
        InControlsPreset = 1u << 1,
    };
    enum class Scope { EachAxis, Car };

    struct Field
    {
        // The field's key in the section's JSON (inside each axis for EachAxis).
        QLatin1String key;
        Scope scope;
        unsigned roles;
        bool (*differs)(const AxisSettings &a, const AxisSettings &b);
        void (*copy)(const AxisSettings &from, AxisSettings *to);
    };

    static const std::vector<Field> &all();

    // Whether going from before to after stops a running car.
    static bool stopsRunningCar(const AxisSettings &before, const AxisSettings &after);
    // Copies every field a controls preset carries; each axis keeps its own name.
    static void copyPresetFields(const AxisSettings &from, AxisSettings *to);

    // A controls preset's JSON: "axes" (each axis whole, in axis order) and the car's fields
    // the preset carries.
    static QJsonObject presetJson(const AxisSettings &settings);
    // Applies a preset read from JSON to settings: the axes it holds and the car fields it
    // holds, each read (and limited) as the profile reads it; what it lacks stays.
    static void applyPresetJson(const QJsonObject &preset, AxisSettings *settings);
};

} // namespace rigvane
