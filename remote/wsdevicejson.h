#pragma once

#include <QJsonObject>

namespace rigvane {

struct InputDeviceInfo;

// One input device as the phone app and race control see it in a device list: its index and
// names, its axis count and, with capabilities, its buttons, hats and force feedback.
enum class DeviceJsonDetail { Axes, Capabilities };
QJsonObject inputDeviceJson(const InputDeviceInfo &info, DeviceJsonDetail detail);

} // namespace rigvane
