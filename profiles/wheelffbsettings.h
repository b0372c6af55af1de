#pragma once

#include "profiles/ffbfeel.h"

class QJsonObject;

namespace rigvane {

// The wheel's force-feedback settings of a profile ("wheelFfb").
struct WheelFfbSettings
{
    float strength = 0.35f;
    float centering = 0.5f;
    float nativeCentering = 1.0f;
    float damping = 0.15f;
    float minForce = 0.08f;
    bool autoEngage = false;
    FfbFeel feel;

    QJsonObject toJson() const;
    // Damping is clamped to 0..1 and the minimum force to 0..0.25.
    static WheelFfbSettings fromJson(const QJsonObject &object);

    bool operator==(const WheelFfbSettings &other) const;
    bool operator!=(const WheelFfbSettings &other) const { return !(*this == other); }
};

} // namespace rigvane
