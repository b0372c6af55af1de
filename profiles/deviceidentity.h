#pragma once

#include "profiles/axismapping.h"
#include "profiles/shiftermapping.h"

#include <QString>

class QJsonObject;

namespace rigvane {

// Who a saved device is (so it can be found again) and the mappings the user set for it.
struct DeviceIdentity
{
    QString productName;
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
    QString instanceGuid;
    QString devicePath;
    QString uniqId;
    quint16 vendorId = 0;
    quint16 productId = 0;
    AxisMapping axisMapping;
    bool hasCustomAxisMapping = false;
    ShifterMapping shifterMapping;
    bool hasCustomShifterMapping = false;

    // No name, GUID, unique id or vendor: nothing to look a device up by.
    bool isEmpty() const;

    QJsonObject toJson() const;
    static DeviceIdentity fromJson(const QJsonObject &object);

    bool operator==(const DeviceIdentity &other) const;
    bool operator!=(const DeviceIdentity &other) const { return !(*this == other); }
};

} // namespace rigvane
