#pragma once

#include <QString>

#include <array>

class QJsonObject;

namespace rigvane {

// Which hardware axis of a device feeds steering, throttle, brake and clutch.
struct AxisMapping
{
    // Hardware axis index (0..7) per logical axis in the order steering, throttle, brake,
    // clutch; -1 for none.
    std::array<int, 4> map{{0, 1, 2, 3}};
    std::array<bool, 4> inverted{{false, false, false, false}};
    QString presetName;
    bool combinedPedals = false;
    // Resting reading (-1..1) of the axis throttle and brake share.
    float combinedPedalsCenter = 0.0f;

    QJsonObject toJson() const;
    static AxisMapping fromJson(const QJsonObject &object);

    bool operator==(const AxisMapping &other) const;
    bool operator!=(const AxisMapping &other) const { return !(*this == other); }
};

} // namespace rigvane
