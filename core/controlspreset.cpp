#include "core/controlspreset.h"

#include "profiles/deviceconnections.h"
#include "profiles/jsonread.h"

#include <QJsonArray>

#include <algorithm>

namespace rigvane {

namespace {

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
    QJsonObject o;
    QJsonArray axes;
    for (const AxisConfig &axis : settings.axes)
        axes.append(axis.toJson());
    o.insert(QStringLiteral("axes"), axes);
    o.insert(QStringLiteral("wheelRotationDeg"), settings.wheelRotationDeg);
    o.insert(QStringLiteral("steeringAngleDeg"), settings.steeringAngleDeg);
    if (!devices.wheelBase.isEmpty())
        o.insert(QStringLiteral("wheelBase"), deviceObject(devices.wheelBase));
    if (!devices.pedals.isEmpty())
        o.insert(QStringLiteral("pedals"), deviceObject(devices.pedals));
    return o;
}

AxisSettings ControlsPreset::readAxes(const AxisSettings &current, const QJsonObject &data)
{
    using namespace jsonread;

    AxisSettings settings = current;
    const QJsonArray axes = data.value(QStringLiteral("axes")).toArray();
    for (int i = 0; i < std::min<int>(int(axes.size()), int(settings.axes.size())); ++i) {
        AxisConfig &axis = settings.axes[std::size_t(i)];
        const QString name = axis.name;
        axis = AxisConfig::fromJson(axes.at(i).toObject());
        axis.name = name;
    }
    if (data.contains(QStringLiteral("wheelRotationDeg"))) {
        settings.wheelRotationDeg =
            std::clamp(readInt(data, QStringLiteral("wheelRotationDeg"), 900), 90, 2520);
    }
    if (data.contains(QStringLiteral("steeringAngleDeg"))) {
        const int angle = readInt(data, QStringLiteral("steeringAngleDeg"), 0);
        settings.steeringAngleDeg = angle < 1 ? 0 : angle;
    }
    return settings;
}

ControlsPreset::Mapping ControlsPreset::readMapping(const QJsonObject &data, const QString &key,
                                                    const DeviceIdentity &saved,
                                                    AxisMapping *mapping)
{
    using namespace jsonread;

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
