#pragma once

class QJsonObject;

namespace rigvane {

// Gains of the road-feel force-feedback effects: 1 is normal, 0 off.
struct FfbFeel
{
    float cornering = 1.0f;
    float weight = 1.0f;
    float bumps = 1.0f;
    float smoothing = 0.5f;
    float slide = 1.0f;

    QJsonObject toJson() const;
    // Missing keys take the fallback record's values; every gain is clamped to its range.
    static FfbFeel fromJson(const QJsonObject &object, const FfbFeel &fallback);

    bool operator==(const FfbFeel &other) const;
    bool operator!=(const FfbFeel &other) const { return !(*this == other); }
};

} // namespace rigvane
