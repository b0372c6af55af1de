#pragma once

#include "race/screens/tunedobject.h"

#include <QJsonObject>

namespace rigvane {

// What race control knows of one station's tunable settings: the axis settings and the wheel
// force feedback as the station last reported them, with the operator's newest changes on top
// until the station answers them, and the steering centre the car had when the car dialog
// opened. Makes the one-key patches each step of the tuning controls sends, always from the
// newest value the operator asked for.
class RaceCarTuning
{
public:
    static constexpr int MaxSteeringCenter = 2047;
    static constexpr int RateStep = 5;
    static constexpr int PercentStep = 5;

    const QJsonObject &axis() const { return m_axis.shown(); }
    const QJsonObject &ffb() const { return m_ffb.shown(); }
    int initialCenter() const { return m_initialCenter; }

    // The axis settings have arrived: the steering centre is known.
    bool loaded() const;
    // The station reports force feedback.
    bool hasFfb() const;

    // Tickets for the requests that read both objects.
    int readAxis() { return m_axis.read(); }
    int readFfb() { return m_ffb.read(); }
    // The answers to those reads; one without the settings' key is ignored.
    void takeAxisReply(int ticket, bool ok, const QJsonObject &reply);
    void takeFfbReply(int ticket, bool ok, const QJsonObject &reply);

    // A patch the operator sent: it shows at once. Returns the write's ticket.
    int writeAxis(const QJsonObject &patch) { return m_axis.write(patch); }
    int writeFfb(const QJsonObject &patch) { return m_ffb.write(patch); }
    // The station's answer to a write. True when it failed and the operator is to be told; the
    // value asked for stays shown either way.
    bool takeAxisWriteReply(int ticket, bool ok);
    bool takeFfbWriteReply(int ticket, bool ok, const QJsonObject &reply);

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

    TunedObject m_axis;
    TunedObject m_ffb;
    int m_initialCenter = -1;
};

} // namespace rigvane
