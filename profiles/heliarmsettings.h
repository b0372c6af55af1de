#pragma once

class QJsonObject;

namespace rigvane {

// The helicopter's arm switch channel.
struct HeliArmSettings
{
    bool enabled = false;
    // Zero-based channel index: 4 is CH5.
    int channel = 4;
    int onUs = 2012;
    int offUs = 988;

    QJsonObject toJson() const;
    static HeliArmSettings fromJson(const QJsonObject &object);

    bool operator==(const HeliArmSettings &o) const
    {
        return enabled == o.enabled && channel == o.channel && onUs == o.onUs && offUs == o.offUs;
    }
    bool operator!=(const HeliArmSettings &o) const { return !(*this == o); }
};

} // namespace rigvane
