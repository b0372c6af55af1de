/*
 * Creates profiles and converts them to and from the JSON object that ProfileFolder writes to
 * disk. The settings sections convert themselves; the code here ties them to their keys and
 * handles the plain fields, dates and telemetry lists directly. Reading is lenient: a missing
 * section leaves the member default in place, so files that lack newer sections still load.
 * Checking the id and name is left to the callers, ProfileFolder::readProfiles and
 * ProfileManager::importProfile.
 */
#include "profiles/profile.h"

#include "profiles/jsonread.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

namespace rigvane {

namespace {

const QString kHelicopter = QStringLiteral("rc_helicopter");

// An invalid date is stored as an empty text, which readDate turns back into an invalid date.
QString dateText(const QDateTime &dateTime)
{
    return dateTime.isValid() ? dateTime.toString(Qt::ISODate) : QString();
}

QDateTime readDate(const QJsonObject &o, const QString &key)
{
    return QDateTime::fromString(jsonread::readText(o, key), Qt::ISODate);
}

// Older files name the G-force sensors differently.
QString renamedDashboardId(const QString &id)
{
    // The match is exact. A profile holding "LonG" shows "GLon" in memory, and the next save
    // writes the new name.
    if (id == QLatin1String("LonG"))
        return QStringLiteral("GLon");
    if (id == QLatin1String("LatG"))
        return QStringLiteral("GLat");
    if (id == QLatin1String("VrtG"))
        return QStringLiteral("GVrt");
    return id;
}

} // namespace

QString Profile::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QDateTime Profile::now()
{
    QDateTime t = QDateTime::currentDateTime();
    // QTime built from three parts has zero milliseconds. Qt::ISODate drops them as well, so a
    // time read back from the file equals the one in memory.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

Profile Profile::create(const QString &name)
{
    Profile p;
    p.id = newId();
    p.name = name;
    p.createdAt = now();
    // Copied rather than read from the clock again, so the two stamps agree even when a second
    // passes in between.
    p.modifiedAt = p.createdAt;
    return p;
}

QJsonObject Profile::toJson() const
{
    QJsonObject o;
    // fromJson does not look at this number; it tells sections apart by their presence.
    o.insert(QStringLiteral("version"), 2);
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("vehicleType"), vehicleType);
    o.insert(QStringLiteral("createdAt"), dateText(createdAt));
    o.insert(QStringLiteral("modifiedAt"), dateText(modifiedAt));
    o.insert(QStringLiteral("axisSettings"), axisSettings.toJson());
    o.insert(QStringLiteral("buttonMappings"), buttonMappings.toJson());
    o.insert(QStringLiteral("deviceConnections"), deviceConnections.toJson());
    o.insert(QStringLiteral("ledSettings"), ledSettings.toJson());
    o.insert(QStringLiteral("autoStartEnabled"), autoStartEnabled);
    o.insert(QStringLiteral("telemetryDashboard"), QJsonArray::fromStringList(telemetryDashboard));
    QJsonArray sensors;
    for (const TelemetrySensor &sensor : telemetrySensors) {
        QJsonObject s;
        s.insert(QStringLiteral("id"), sensor.id);
        s.insert(QStringLiteral("label"), sensor.label);
        // The key is written only for a sensor that has a name.
        if (!sensor.name.isEmpty())
            s.insert(QStringLiteral("name"), sensor.name);
        sensors.append(s);
    }
    o.insert(QStringLiteral("telemetrySensors"), sensors);
    o.insert(QStringLiteral("telemetryDiscover"), telemetryDiscover);
    // Other vehicle types lose their helicopter settings on saving: after a reload they have the
    // defaults again.
    if (vehicleType == kHelicopter)
        o.insert(QStringLiteral("helicopterConfig"), helicopterConfig.toJson());
    o.insert(QStringLiteral("receiverSettings"), receiverSettings.toJson());
    o.insert(QStringLiteral("receiverCaps"), receiverCaps.toJson());
    o.insert(QStringLiteral("wheelFfb"), wheelFfb.toJson());
    return o;
}

Profile Profile::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    Profile p;
    p.id = readText(o, QStringLiteral("id"));
    p.name = readText(o, QStringLiteral("name"));
    // A missing or non-text type keeps the default "rc_car", while any text is taken over, even an
    // unknown one.
    const QJsonValue type = o.value(QStringLiteral("vehicleType"));
    if (type.isString())
        p.vehicleType = type.toString();
    p.createdAt = readDate(o, QStringLiteral("createdAt"));
    p.modifiedAt = readDate(o, QStringLiteral("modifiedAt"));

    // The check for the key keeps the defaults of an absent section. Axis settings and button
    // mappings are filled in place; the other sections are replaced by a new value.
    if (o.contains(QStringLiteral("axisSettings")))
        p.axisSettings.fromJson(readObject(o, QStringLiteral("axisSettings")));
    if (o.contains(QStringLiteral("buttonMappings")))
        p.buttonMappings.readJson(o.value(QStringLiteral("buttonMappings")).toArray());
    if (o.contains(QStringLiteral("deviceConnections")))
        p.deviceConnections = DeviceConnections::fromJson(readObject(o, QStringLiteral("deviceConnections")));
    if (o.contains(QStringLiteral("ledSettings")))
        p.ledSettings = LedSettings::fromJson(readObject(o, QStringLiteral("ledSettings")));
    if (o.contains(QStringLiteral("autoStartEnabled")))
        p.autoStartEnabled = readBool(o, QStringLiteral("autoStartEnabled"), false);

    if (o.contains(QStringLiteral("telemetryDashboard"))) {
        for (const QJsonValue &entry : o.value(QStringLiteral("telemetryDashboard")).toArray())
            p.telemetryDashboard.append(renamedDashboardId(toText(entry)));
    }
    // No check for the key is needed: a missing value converts to an empty array, and the loop
    // does not run.
    for (const QJsonValue &element : o.value(QStringLiteral("telemetrySensors")).toArray()) {
        const QJsonObject s = element.toObject();
        TelemetrySensor sensor;
        sensor.id = readText(s, QStringLiteral("id"));
        // A sensor without an id is dropped, and the ones after it are still read.
        if (sensor.id.isEmpty())
            continue;
        sensor.label = readText(s, QStringLiteral("label"));
        sensor.name = readText(s, QStringLiteral("name"));
        p.telemetrySensors.append(sensor);
    }
    p.telemetryDiscover = readBool(o, QStringLiteral("telemetryDiscover"), true);

    if (o.contains(QStringLiteral("helicopterConfig")))
        p.helicopterConfig = HelicopterConfig::fromJson(readObject(o, QStringLiteral("helicopterConfig")));
    if (o.contains(QStringLiteral("receiverSettings")))
        p.receiverSettings = ReceiverSettings::fromJson(readObject(o, QStringLiteral("receiverSettings")));
    if (o.contains(QStringLiteral("receiverCaps")))
        p.receiverCaps = ReceiverCaps::fromJson(readObject(o, QStringLiteral("receiverCaps")));
    if (o.contains(QStringLiteral("wheelFfb")))
        p.wheelFfb = WheelFfbSettings::fromJson(readObject(o, QStringLiteral("wheelFfb")));
    return p;
}

} // namespace rigvane
