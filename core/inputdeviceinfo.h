#pragma once

#include <QString>
#include <QUuid>

namespace rigvane {

// One attached game controller as the enumeration reports it.
struct InputDeviceInfo
{
    int index = 0; // position in the enumeration, from 0
    QString instanceName;
    QString productName;
    int axes = 0; // 0 when the capabilities cannot be read, likewise buttons and povs
    int buttons = 0;
    int povs = 0;
    bool hasForceFeedback = false;
    QUuid instanceGuid;
    QUuid productGuid;
};

} // namespace rigvane
