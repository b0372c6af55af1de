#pragma once

#include <QLatin1String>
#include <QList>
#include <QMetaType>
#include <QString>

namespace rigvane {

// One sensor value as the telemetry views show it: identity, description and formatted value.
struct TelemetryField
{
    QString key; // short sensor key ("RQly", "GSpd"); the identifier kept in profiles
    QString label; // key, middle dot, description
    QString value; // formatted with its unit
    QString name; // the user's name for the sensor; empty when described from a frame
    qint64 updatedMs = 0; // ms since the epoch of the last update; 0 when never
};

// Appends a field freshly described from a frame: no user name, never updated.
inline void appendTelemetryField(QList<TelemetryField> &list, QLatin1String key, const QString &label,
                                 const QString &value)
{
    TelemetryField field;
    field.key = key;
    field.label = label;
    field.value = value;
    list.append(field);
}

} // namespace rigvane

Q_DECLARE_METATYPE(rigvane::TelemetryField)
