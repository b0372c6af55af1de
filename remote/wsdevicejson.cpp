/*
 * Builds the JSON for one input device from its info, with the same four base fields at either
 * level of detail.
 */
#include "remote/wsdevicejson.h"

#include "core/inputdeviceinfo.h"

#include <QString>

namespace rigvane {

QJsonObject inputDeviceJson(const InputDeviceInfo &info, DeviceJsonDetail detail)
{
    QJsonObject device {{QStringLiteral("index"), info.index},
                        {QStringLiteral("name"), info.instanceName},
                        {QStringLiteral("productName"), info.productName},
                        {QStringLiteral("numAxes"), info.axes}};
    // With Axes these three keys are absent rather than zero or false, so a reader must not take a
    // missing key for a missing feature.
    if (detail == DeviceJsonDetail::Capabilities) {
        device.insert(QStringLiteral("numButtons"), info.buttons);
        device.insert(QStringLiteral("numPovs"), info.povs);
        device.insert(QStringLiteral("supportsFfb"), info.hasForceFeedback);
    }
    return device;
}

} // namespace rigvane
