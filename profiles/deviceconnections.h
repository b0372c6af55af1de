#pragma once

#include "profiles/deviceidentity.h"

#include <QString>

class QJsonObject;

namespace rigvane {

// The hardware a profile drives with: the transmitter's port and the three car devices.
struct DeviceConnections
{
    QString portName;
    int baudRate = 115200;
    DeviceIdentity wheelBase;
    DeviceIdentity pedals;
    DeviceIdentity shifter;

    // Empty identities and an empty port are left out.
    QJsonObject toJson() const;
    static DeviceConnections fromJson(const QJsonObject &object);

    bool operator==(const DeviceConnections &other) const;
    bool operator!=(const DeviceConnections &other) const { return !(*this == other); }
};

} // namespace rigvane
