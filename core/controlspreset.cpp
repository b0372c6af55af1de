/*
 * Translates between the working controls settings and the JSON object of a preset. Capturing
 * writes the axis fields plus an entry for each device that is not empty. Reading has two
 * independent steps: the axes are laid over a copy of the current settings, and each device's
 * mapping is judged on its own.
 */
#include "core/controlspreset.h"

#include "profiles/carsettingfields.h"
#include "profiles/deviceconnections.h"
#include "profiles/jsonread.h"

namespace rigvane {

namespace {

// The custom flag travels with the mapping because readMapping takes a mapping back only when that
// flag is true.
QJsonObject deviceObject(const DeviceIdentity &identity)
{
    QJsonObject o;
    o.insert(QStringLiteral("productName"), identity.productName);
    o.insert(QStringLiteral("custom"), identity.hasCustomAxisMapping);
    o.insert(QStringLiteral("axisMapping"), identity.axisMapping.toJson());
    return o;
}

} // namespace

QJsonObject ControlsPreset::capture(const AxisSettings &settings, const DeviceConnections &devices)
{
    QJsonObject o = CarSettingFields::presetJson(settings);
    if (!devices.wheelBase.isEmpty())
        o.insert(QStringLiteral("wheelBase"), deviceObject(devices.wheelBase));
    if (!devices.pedals.isEmpty())
        o.insert(QStringLiteral("pedals"), deviceObject(devices.pedals));
    return o;
}

AxisSettings ControlsPreset::readAxes(const AxisSettings &current, const QJsonObject &data)
{
    AxisSettings settings = current;
    CarSettingFields::applyPresetJson(data, &settings);
    return settings;
}

// Writes *mapping only when it returns Restore; with the other results the caller's object keeps
// what it held.
ControlsPreset::Mapping ControlsPreset::readMapping(const QJsonObject &data, const QString &key,
                                                    const DeviceIdentity &saved,
                                                    AxisMapping *mapping)
{
    using namespace jsonread;

    // A missing key or a value that is no object becomes an empty object here, so both end as
    // None.
    const QJsonObject entry = data.value(key).toObject();
    if (entry.isEmpty() || !readBool(entry, QStringLiteral("custom"), false))
        return Mapping::None;
    if (readText(entry, QStringLiteral("productName")).compare(saved.productName,
                                                               Qt::CaseInsensitive) != 0)
        return Mapping::OtherDevice;
    *mapping = AxisMapping::fromJson(readObject(entry, QStringLiteral("axisMapping")));
    return Mapping::Restore;
}

} // namespace rigvane
