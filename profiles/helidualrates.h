#pragma once

class QJsonObject;

namespace rigvane {

// Rate limits of the helicopter's cyclic and rudder in three selectable modes.
struct HeliDualRates
{
    bool enabled = true;
    int beginnerPct = 60;
    int sportPct = 80;
    int threeDPct = 100;
    // 0 beginner, 1 sport, 2 3D.
    int activeMode = 0;

    QJsonObject toJson() const;
    static HeliDualRates fromJson(const QJsonObject &object);

    bool operator==(const HeliDualRates &o) const
    {
        return enabled == o.enabled && beginnerPct == o.beginnerPct && sportPct == o.sportPct
            && threeDPct == o.threeDPct && activeMode == o.activeMode;
    }
    bool operator!=(const HeliDualRates &o) const { return !(*this == o); }
};

} // namespace rigvane
