/*
 * Describes a car's settings as a table of rows, each pairing a JSON key and role flags with
 * functions that compare and copy that one field. The stop check, the preset copy and the preset
 * JSON walk this table and pick rows by role, so they hold no field lists of their own. Applying a
 * preset goes through a temporary AxisSettings, and only the preset rows are copied from it to the
 * target.
 */
#include "profiles/carsettingfields.h"

#include "profiles/axissettings.h"

#include <QJsonArray>

#include <algorithm>

namespace rigvane {

namespace {

// The member pointer is a template argument, so each field gets its own function, whose address
// fits the plain function pointers in Field. One differing axis out of the four is enough.
template <auto Member>
bool axisDiffers(const AxisSettings &a, const AxisSettings &b)
{
    for (std::size_t i = 0; i < a.axes.size(); ++i) {
        if (a.axes[i].*Member != b.axes[i].*Member)
            return true;
    }
    return false;
}

// Copies one field slot by slot and leaves the rest of each axis alone, which is how the axis
// names survive a preset copy.
template <auto Member>
void axisCopy(const AxisSettings &from, AxisSettings *to)
{
    for (std::size_t i = 0; i < from.axes.size(); ++i)
        to->axes[i].*Member = from.axes[i].*Member;
}

template <auto Member>
bool carDiffers(const AxisSettings &a, const AxisSettings &b)
{
    return a.*Member != b.*Member;
}

template <auto Member>
void carCopy(const AxisSettings &from, AxisSettings *to)
{
    to->*Member = from.*Member;
}

// QLatin1String does not own its text, so the key must outlive the table; the string literals used
// below do.
template <auto Member>
CarSettingFields::Field eachAxis(const char *key, unsigned roles)
{
    return {QLatin1String(key), CarSettingFields::Scope::EachAxis, roles, &axisDiffers<Member>,
            &axisCopy<Member>};
}

template <auto Member>
CarSettingFields::Field car(const char *key, unsigned roles)
{
    return {QLatin1String(key), CarSettingFields::Scope::Car, roles, &carDiffers<Member>,
            &carCopy<Member>};
}

} // namespace

// The table is built on the first call and then shared. The key of a Car row must match the one
// AxisSettings::toJson writes, because the preset functions look values up in that JSON by this
// key.
const std::vector<CarSettingFields::Field> &CarSettingFields::all()
{
    constexpr unsigned Stops = StopsRunningCar;
    constexpr unsigned Preset = InControlsPreset;
    // An axis's name is its slot, not a setting: it has no row.
    static const std::vector<Field> fields {
        eachAxis<&AxisConfig::inverted>("inverted", Stops | Preset),
        eachAxis<&AxisConfig::deadzone>("deadzone", Stops | Preset),
        eachAxis<&AxisConfig::minOutput>("minOutput", Stops | Preset),
        eachAxis<&AxisConfig::maxOutput>("maxOutput", Stops | Preset),
        eachAxis<&AxisConfig::curve>("curve", Stops | Preset),
        eachAxis<&AxisConfig::curveExponent>("curveExponent", Stops | Preset),
        eachAxis<&AxisConfig::expo>("expo", Preset),
        eachAxis<&AxisConfig::inputMin>("inputMin", Stops | Preset),
        eachAxis<&AxisConfig::inputMax>("inputMax", Stops | Preset),
        eachAxis<&AxisConfig::inputCenter>("inputCenter", Stops | Preset),
        eachAxis<&AxisConfig::useCalibration>("useCalibration", Stops | Preset),
        car<&AxisSettings::escMode>("escMode", Stops),
        car<&AxisSettings::escPresetId>("escPresetId", 0),
        car<&AxisSettings::escNeutral>("escNeutral", Stops),
        car<&AxisSettings::escFullForward>("escFullForward", Stops),
        car<&AxisSettings::escFullReverse>("escFullReverse", Stops),
        car<&AxisSettings::steeringLeft>("steeringLeft", 0),
        car<&AxisSettings::steeringCenter>("steeringCenter", 0),
        car<&AxisSettings::steeringRight>("steeringRight", 0),
        car<&AxisSettings::wheelRotationDeg>("wheelRotationDeg", Stops | Preset),
        car<&AxisSettings::steeringAngleDeg>("steeringAngleDeg", Stops | Preset),
        car<&AxisSettings::smoothDeceleration>("smoothDeceleration", 0),
        car<&AxisSettings::decelRate>("decelRate", 0),
        car<&AxisSettings::pitLimiterEnabled>("pitLimiterEnabled", 0),
        car<&AxisSettings::pitLimiterValue>("pitLimiterValue", 0),
        car<&AxisSettings::gearThrottleLimitEnabled>("gearThrottleLimitEnabled", 0),
        car<&AxisSettings::gearThrottleLimitPercent>("gearThrottleLimitPercent", 0),
        car<&AxisSettings::reverseEnabled>("reverseEnabled", 0),
        car<&AxisSettings::reverseButtonIndex>("reverseButtonIndex", 0),
        car<&AxisSettings::reverseMaxPercent>("reverseMaxPercent", 0),
        car<&AxisSettings::softStartEnabled>("softStartEnabled", 0),
        car<&AxisSettings::softStartDurationSec>("softStartDurationSec", 0),
        car<&AxisSettings::softStartFloorPercent>("softStartFloorPercent", 0),
        car<&AxisSettings::stuckThrottleDetectionEnabled>("stuckThrottleDetectionEnabled", 0),
        car<&AxisSettings::throttleSpikeRejectionEnabled>("throttleSpikeRejectionEnabled", 0),
    };
    return fields;
}

bool CarSettingFields::stopsRunningCar(const AxisSettings &before, const AxisSettings &after)
{
    // Looks only at rows with the stop role: a changed deadzone on one axis returns true, while a
    // changed expo or escPresetId alone returns false.
    const std::vector<Field> &fields = all();
    return std::any_of(fields.cbegin(), fields.cend(), [&](const Field &field) {
        return (field.roles & StopsRunningCar) && field.differs(before, after);
    });
}

void CarSettingFields::copyPresetFields(const AxisSettings &from, AxisSettings *to)
{
    // Covers the listed axis fields plus wheelRotationDeg and steeringAngleDeg; ESC range,
    // limiters and soft start of the target stay as they are. The target must not be null.
    for (const Field &field : all()) {
        if (field.roles & InControlsPreset)
            field.copy(from, to);
    }
}

QJsonObject CarSettingFields::presetJson(const AxisSettings &settings)
{
    QJsonObject o;
    // The axes go into an array, so a preset identifies them by position, unlike the profile
    // section, which uses their names.
    QJsonArray axes;
    for (const AxisConfig &axis : settings.axes)
        axes.append(axis.toJson());
    o.insert(QStringLiteral("axes"), axes);
    // Values are taken from the section's own JSON, so a preset stores them in the same form as a
    // profile.
    const QJsonObject section = settings.toJson();
    for (const Field &field : all()) {
        // EachAxis rows are left out because their values already sit inside the axis objects.
        if (field.scope == Scope::Car && (field.roles & InControlsPreset))
            o.insert(field.key, section.value(field.key));
    }
    return o;
}

void CarSettingFields::applyPresetJson(const QJsonObject &preset, AxisSettings *settings)
{
    // The preset read through the profile's own reader, over the settings in force, so every
    // value is read and limited as a stored profile's is.
    QJsonObject section = settings->toJson();
    for (const Field &field : all()) {
        // Only keys with the preset role are taken over, so an escMode found in the preset is
        // ignored. A key it lacks keeps the value already written from the current settings.
        if (field.scope == Scope::Car && (field.roles & InControlsPreset) && preset.contains(field.key))
            section.insert(field.key, preset.value(field.key));
    }
    AxisSettings read = *settings;
    // This is where limits apply: a preset wheelRotationDeg of 3000 is read as 2520.
    read.fromJson(section);
    const QJsonArray axes = preset.value(QStringLiteral("axes")).toArray();
    // Runs to the shorter of both lengths: a preset with two axes changes steering and throttle
    // only, one without the array changes no axis, and surplus entries are ignored. The explicit
    // template argument is needed because std::min wants both operands of one type.
    for (std::size_t i = 0; i < std::min<std::size_t>(std::size_t(axes.size()), read.axes.size()); ++i)
        read.axes[i] = AxisConfig::fromJson(axes.at(qsizetype(i)).toObject());
    // Copying by role keeps everything else in the temporary record out of the target, including
    // an axis name that came with the preset and an escMode changed by the reader.
    copyPresetFields(read, settings);
}

} // namespace rigvane
