#pragma once

#include <QJsonObject>

namespace rigvane {

// What race control knows of one station's tunable settings: the axis settings and the wheel
// force feedback as the station last reported them, with the operator's changes merged in,
// and the steering centre the car had when the car dialog opened. Makes the one-key patches
// each step of the tuning controls sends.
class RaceCarTuning
{
public:
    static constexpr int MaxSteeringCenter = 2047;
    static constexpr int RateStep = 5;
    static constexpr int PercentStep = 5;

    const QJsonObject &axis() const { return m_axis; }
    const QJsonObject &ffb() const { return m_ffb; }
    int initialCenter() const { return m_initialCenter; }

    // The axis settings have arrived: the steering centre is known.
    bool loaded() const;
    // The station reports force feedback.
    bool hasFfb() const;

    // A reply of the station; one without the settings' key is ignored.
    void takeAxisReply(bool ok, const QJsonObject &reply);
    // True when the reply replaced the force-feedback object.
    bool takeFfbReply(bool ok, const QJsonObject &reply);

    void mergeAxis(const QJsonObject &patch);
    void mergeFfb(const QJsonObject &patch);

    // Empty while the centre is unknown.
    QJsonObject trimPatch(int step) const;
    // Empty until the first centre arrived.
    QJsonObject undoPatch() const;
    QJsonObject ratePatch(int step) const;
    QJsonObject strengthPatch(int step) const;
    QJsonObject centeringPatch(int step) const;

    // A 0..1 fraction of the force-feedback object as a rounded percentage.
    int ffbPercent(QLatin1String key) const;

private:
    QJsonObject percentPatch(QLatin1String key, int step) const;

    QJsonObject m_axis;
    QJsonObject m_ffb;
    int m_initialCenter = -1;
};

} // namespace rigvane
