#pragma once

#include "profiles/axissettings.h"
#include "profiles/buttonmappingset.h"
#include "profiles/deviceconnections.h"
#include "profiles/helicopterconfig.h"
#include "profiles/ledsettings.h"
#include "profiles/receivercaps.h"
#include "profiles/receiversettings.h"
#include "profiles/telemetrysensor.h"
#include "profiles/wheelffbsettings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QJsonObject;

namespace rigvane {

// One named configuration of the whole rig for one vehicle; stored as one JSON file.
struct Profile
{
    // A random UUID without braces; also the name of the profile's file.
    QString id;
    QString name;
    // "rc_car" or "rc_helicopter"; other texts are kept as they are.
    QString vehicleType = QStringLiteral("rc_car");
    QDateTime createdAt;
    QDateTime modifiedAt;
    AxisSettings axisSettings;
    HelicopterConfig helicopterConfig;
    ButtonMappingSet buttonMappings;
    DeviceConnections deviceConnections;
    LedSettings ledSettings;
    bool autoStartEnabled = false;
    QStringList telemetryDashboard;
    QList<TelemetrySensor> telemetrySensors;
    bool telemetryDiscover = true;
    ReceiverSettings receiverSettings;
    ReceiverCaps receiverCaps;
    WheelFfbSettings wheelFfb;

    // Defaults with a fresh id, the name, and both time stamps set to now.
    static Profile create(const QString &name);
    static QString newId();
    // The current local time to whole seconds, the precision the file keeps.
    static QDateTime now();

    // The whole file content.
    QJsonObject toJson() const;
    // Never fails; whether the result is usable is the caller's decision.
    static Profile fromJson(const QJsonObject &object);
};

} // namespace rigvane
